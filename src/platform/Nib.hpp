#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Button.hpp"
#include "platform/Controls.hpp"
#include "platform/NSObject.hpp"
#include "platform/PopUpButton.hpp"
#include "platform/Submenu.hpp"
#include "platform/TextView.hpp"
#include "platform/Window.hpp"

namespace tambrel::platform {

// The key that sends a menu command.
enum class KeyEquivalent {
  None,
  New,
  Open,
  Save,
  SaveAs,
  Quit,
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  Preferences,
  Compile
};

// Menu commands that act on whichever text has the keyboard focus, as every
// desktop program's Edit menu does; they need no action of their own.
enum class StandardCommand { None, Undo, Redo, Cut, Copy, Paste, SelectAll };

struct MenuCommandDescription {
  MenuCommandDescription(QString name, QString title, KeyEquivalent key, StandardCommand standard,
                         QString keys = QString(), bool mainWindowOnly = false)
      : name(std::move(name)),
        title(std::move(title)),
        key(key),
        standard(standard),
        keys(std::move(keys)),
        mainWindowOnly(mainWindowOnly) {}

  // A command that opens a menu of its own, whose items the program sets
  // while it runs (the recent files).
  static MenuCommandDescription submenu(QString name, QString title) {
    MenuCommandDescription command(std::move(name), std::move(title), KeyEquivalent::None,
                                   StandardCommand::None);
    command.opensSubmenu = true;
    return command;
  }

  QString name;  // the name by which an action is connected to the command
  QString title;
  KeyEquivalent key;
  StandardCommand standard;
  // The program's own keys for a command that has no standard ones, in Qt's
  // portable text form ("F5", "Ctrl+1"); several are separated by "; ".
  QString keys;
  // Whether the keys answer only in the main window, where they would
  // otherwise take a key that other windows need (Escape closes dialogs).
  bool mainWindowOnly;
  bool opensSubmenu = false;
};

struct MenuDescription {
  QString title;
  std::vector<MenuCommandDescription> commands;
};

// Makes a new top-level window from one of the application's Qt Designer
// forms (see platform/FormWindow.hpp).
using FormBuilder = std::unique_ptr<QWidget> (*)();

// The loaded interface: its windows, each made from a Qt Designer form, and
// the menu bar. It owns them; everything it hands out is a non-owning handle.
// Each lookup by name must find its object: a missing one is a broken
// interface description and ends the program.
class Nib {
 public:
  // Makes one window with each builder; the first is the main window, a
  // QMainWindow, which carries the menus.
  static std::unique_ptr<Nib> load(const std::vector<FormBuilder>& forms,
                                   const std::vector<MenuDescription>& menus);
  ~Nib();
  Nib(const Nib&) = delete;
  Nib& operator=(const Nib&) = delete;

  Window window(const QString& name) const;
  TextView textView(const QString& name) const;
  Button button(const QString& name) const;
  TextField textField(const QString& name) const;
  Checkbox checkbox(const QString& name) const;
  Label label(const QString& name) const;
  PopUpButton popUpButton(const QString& name) const;
  // The menu of a command described as a submenu.
  Submenu submenu(const QString& name) const;

  // Makes the named button, pop-up button (when the user picks an item) or
  // menu command send action, with the control as the sender.
  void connectAction(const QString& name, std::function<void(Sender)> action);
  // The control that has the keyboard focus when its window first shows.
  void setInitialFirstResponder(const QString& controlName);

 private:
  struct Windows;
  explicit Nib(std::unique_ptr<Windows> windows);
  std::unique_ptr<Windows> windows_;
};

}  // namespace tambrel::platform
