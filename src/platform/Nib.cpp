/*
 * Turns form builders and menu descriptions into live windows and menus, then finds controls by
 * name for the rest of the program. Nib::load is the only way in: it builds the windows first,
 * because the menus hang on the first one. After that the typed lookups and connectAction share
 * Windows::find, while menu commands and submenus are sought in the main window's menu bar. A
 * lookup that finds nothing ends in missing, which does not return.
 */
#include "platform/Nib.hpp"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>

namespace tambrel::platform {
namespace {

// Gives the keys for one menu command. A standard command can get several sequences or none, as
// the desktop's own bindings decide, so callers must take the whole list.
QList<QKeySequence> shortcutsFor(KeyEquivalent key) {
  switch (key) {
    case KeyEquivalent::None:
      return {};
    case KeyEquivalent::New:
      return QKeySequence::keyBindings(QKeySequence::New);
    case KeyEquivalent::Open:
      return QKeySequence::keyBindings(QKeySequence::Open);
    case KeyEquivalent::Save:
      return QKeySequence::keyBindings(QKeySequence::Save);
    case KeyEquivalent::SaveAs:
      return QKeySequence::keyBindings(QKeySequence::SaveAs);
    case KeyEquivalent::Quit:
      return QKeySequence::keyBindings(QKeySequence::Quit);
    case KeyEquivalent::Undo:
      return QKeySequence::keyBindings(QKeySequence::Undo);
    case KeyEquivalent::Redo:
      return QKeySequence::keyBindings(QKeySequence::Redo);
    case KeyEquivalent::Cut:
      return QKeySequence::keyBindings(QKeySequence::Cut);
    case KeyEquivalent::Copy:
      return QKeySequence::keyBindings(QKeySequence::Copy);
    case KeyEquivalent::Paste:
      return QKeySequence::keyBindings(QKeySequence::Paste);
    case KeyEquivalent::SelectAll:
      return QKeySequence::keyBindings(QKeySequence::SelectAll);
    case KeyEquivalent::Preferences:
      // A fixed sequence, not a lookup in the desktop's bindings; Qt reads Ctrl in it as the
      // Command key on macOS.
      return {QKeySequence(QStringLiteral("Ctrl+,"))};
    case KeyEquivalent::Compile:
      return {QKeySequence(QStringLiteral("Ctrl+B"))};
  }
  // Reached only by a value outside the enumerators. With no default in the switch, a compiler can
  // warn when a new key is left out.
  return {};
}

// Sends a standard command to the text that has the focus.
void sendToFocusedText(StandardCommand command) {
  // Null when no widget of the program has the focus. Both casts then give null and the command
  // does nothing, as it does for a focused widget of another kind.
  QWidget* focus = QApplication::focusWidget();
  if (auto* text = qobject_cast<QPlainTextEdit*>(focus)) {
    switch (command) {
      case StandardCommand::Undo:
        text->undo();
        break;
      case StandardCommand::Redo:
        text->redo();
        break;
      case StandardCommand::Cut:
        text->cut();
        break;
      case StandardCommand::Copy:
        text->copy();
        break;
      case StandardCommand::Paste:
        text->paste();
        break;
      case StandardCommand::SelectAll:
        text->selectAll();
        break;
      case StandardCommand::None:
        break;
    }
  } else if (auto* line = qobject_cast<QLineEdit*>(focus)) {
    switch (command) {
      case StandardCommand::Undo:
        line->undo();
        break;
      case StandardCommand::Redo:
        line->redo();
        break;
      case StandardCommand::Cut:
        line->cut();
        break;
      case StandardCommand::Copy:
        line->copy();
        break;
      case StandardCommand::Paste:
        line->paste();
        break;
      case StandardCommand::SelectAll:
        line->selectAll();
        break;
      case StandardCommand::None:
        break;
    }
  }
}

// Being noreturn, it lets the lookups below end with a call to it instead of a return value.
[[noreturn]] void missing(const char* what, const QString& name) {
  std::fprintf(stderr, "tambrel: the interface description has no %s named \"%s\"\n", what,
               name.toUtf8().constData());
  // Ends the process at once, without running destructors or exit handlers.
  std::abort();
}

}  // namespace

// Owns the windows in the order of their builders. main only borrows the first of them, so it is
// valid as long as that entry stays in the vector.
struct Nib::Windows {
  std::vector<std::unique_ptr<QWidget>> windows;
  QMainWindow* main = nullptr;

  // Later windows may refer to earlier ones (the result view's links to the
  // editor), so they go first.
  ~Windows() {
    while (!windows.empty()) windows.pop_back();
  }

  std::vector<QWidget*> all() {
    std::vector<QWidget*> result;
    for (const auto& window : windows) result.push_back(window.get());
    return result;
  }

  // Searches the windows in load order, each window itself before its descendants at any depth,
  // and takes the first object that matches both name and type. With a label "ok" in the first
  // window and a push button "ok" in the second, find<QPushButton>("ok") passes over the label and
  // gives the button. Two controls of the same type and name hide one another: the earlier window
  // wins.
  template <typename T>
  T* find(const QString& name) {
    for (QWidget* window : all()) {
      if (window->objectName() == name) {
        // A window with the right name but another type does not end the search; its children are
        // still tried.
        if (auto* typed = qobject_cast<T*>(window)) return typed;
      }
      if (T* child = window->findChild<T*>(name)) return child;
    }
    return nullptr;
  }
};

Nib::Nib(std::unique_ptr<Windows> windows) : windows_(std::move(windows)) {}

// Defined here because deleting through the unique_ptr needs the full definition of Windows, which
// the header only declares.
Nib::~Nib() = default;

std::unique_ptr<Nib> Nib::load(const std::vector<FormBuilder>& forms,
                               const std::vector<MenuDescription>& menus) {
  auto windows = std::make_unique<Windows>();
  for (const FormBuilder& form : forms) windows->windows.push_back(form());
  if (windows->windows.empty()) missing("form", QStringLiteral("for the main window"));
  // The cast also gives null for a null window, so a first builder that made nothing stops at the
  // next check.
  windows->main = qobject_cast<QMainWindow*>(windows->windows.front().get());
  if (windows->main == nullptr) missing("main window", QStringLiteral("in the first form"));

  for (const MenuDescription& menuDescription : menus) {
    QMenu* menu = windows->main->menuBar()->addMenu(menuDescription.title);
    for (const MenuCommandDescription& command : menuDescription.commands) {
      // An empty title stands for a separator; the other fields of such an entry are not read.
      if (command.title.isEmpty()) {
        menu->addSeparator();
        continue;
      }
      if (command.opensSubmenu) {
        // The name goes on the menu, not on the action that opens it, because submenu() looks for
        // a QMenu of that name.
        menu->addMenu(command.title)->setObjectName(command.name);
        continue;
      }
      QAction* action = menu->addAction(command.title);
      action->setObjectName(command.name);
      // Keys written out in the description replace those of command.key: "F5; Ctrl+1" gives two
      // sequences. With no keys and KeyEquivalent::None the list is empty and the command has no
      // shortcut.
      action->setShortcuts(command.keys.isEmpty() ? shortcutsFor(command.key)
                                                  : QKeySequence::listFromString(command.keys));
      // The commands answer from every window of the program, not only the
      // main one, unless their keys belong to the main window alone.
      action->setShortcutContext(command.mainWindowOnly ? Qt::WindowShortcut
                                                        : Qt::ApplicationShortcut);
      // The role does more than place the item: a modal session knows the quit command by it.
      // Without it, the quit key pressed outside the session's window would be swallowed instead
      // of ending the session.
      if (command.key == KeyEquivalent::Quit) action->setMenuRole(QAction::QuitRole);
      if (command.key == KeyEquivalent::Preferences) action->setMenuRole(QAction::PreferencesRole);
      if (command.standard != StandardCommand::None) {
        // A copy of its own, because the lambda outlives the descriptions, which belong to the
        // caller. The focus is looked up when the command is triggered, not here.
        const StandardCommand standard = command.standard;
        QObject::connect(action, &QAction::triggered, [standard] { sendToFocusedText(standard); });
      }
    }
  }
  // The constructor is private, so make_unique could not call it.
  return std::unique_ptr<Nib>(new Nib(std::move(windows)));
}

// Compares only the windows themselves, so a control inside one that bears the same name is never
// returned.
Window Nib::window(const QString& name) const {
  for (QWidget* window : windows_->all()) {
    if (window->objectName() == name) return Window(window);
  }
  missing("window", name);
}

TextView Nib::textView(const QString& name) const {
  if (auto* edit = windows_->find<QPlainTextEdit>(name)) return TextView(edit);
  missing("text view", name);
}

Button Nib::button(const QString& name) const {
  auto* button = windows_->find<QPushButton>(name);
  if (button == nullptr) missing("button", name);
  // Runs at every lookup, also when the same button is asked for again; connectAction does not
  // call it.
  Button::watchClicks(button);
  return Button(button);
}

TextField Nib::textField(const QString& name) const {
  if (auto* edit = windows_->find<QLineEdit>(name)) return TextField(edit);
  missing("text field", name);
}

Checkbox Nib::checkbox(const QString& name) const {
  if (auto* box = windows_->find<QCheckBox>(name)) return Checkbox(box);
  missing("checkbox", name);
}

Label Nib::label(const QString& name) const {
  if (auto* label = windows_->find<QLabel>(name)) return Label(label);
  missing("label", name);
}

PopUpButton Nib::popUpButton(const QString& name) const {
  if (auto* box = windows_->find<QComboBox>(name)) return PopUpButton(box);
  missing("pop-up button", name);
}

Submenu Nib::submenu(const QString& name) const {
  if (auto* menu = windows_->main->menuBar()->findChild<QMenu*>(name)) return Submenu(menu);
  missing("menu", name);
}

// Tries push buttons, then combo boxes, then menu commands, and connects the first match only, so
// a button hides a command of the same name. Each call adds a connection: two actions on one
// control both run, in the order they were connected. A connection lasts as long as its control,
// so whatever action refers to must stay valid that long.
void Nib::connectAction(const QString& name, std::function<void(Sender)> action) {
  if (auto* button = windows_->find<QPushButton>(name)) {
    QObject::connect(button, &QPushButton::clicked, [button, action] { action(button); });
    return;
  }
  if (auto* box = windows_->find<QComboBox>(name)) {
    // activated is sent only when the user picks an item, even the one already selected; a
    // selection set by the program does not send it.
    QObject::connect(box, &QComboBox::activated, [box, action] { action(box); });
    return;
  }
  if (auto* command = windows_->main->menuBar()->findChild<QAction*>(name)) {
    QObject::connect(command, &QAction::triggered, [command, action] { action(command); });
    return;
  }
  missing("control or menu command", name);
}

void Nib::setInitialFirstResponder(const QString& controlName) {
  // Any kind of widget matches here, even a window itself, since the type asked for is the base
  // class.
  QWidget* control = windows_->find<QWidget>(controlName);
  if (!control) missing("control", controlName);
  // Given now, the focus arrives when its window is first activated.
  control->setFocus(Qt::OtherFocusReason);
}

}  // namespace tambrel::platform
