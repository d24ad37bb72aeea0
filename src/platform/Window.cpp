/*
 * Carries out window operations on a Qt widget and lets a delegate take part in its closing.
 * setDelegate installs a CloseGuard as event filter, so a close from performClose or from the
 * window manager first meets the guard, which may refuse it or announce it. The status line
 * methods work through QMainWindow.
 */
#include "platform/Window.hpp"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QWidget>

#include "platform/Application.hpp"
#include "platform/WindowDelegate.hpp"

namespace tambrel::platform {
namespace {

// Puts the delegate between the window manager's close request and the close.
class CloseGuard : public QObject {
 public:
  // The window is the guard's parent, so the guard and its copy of the delegate live until the
  // window is destroyed.
  CloseGuard(QWidget* window, WindowDelegate delegate)
      : QObject(window), window_(window), delegate_(std::move(delegate)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_ || event->type() != QEvent::Close) return false;
    // While the application ends, the close has been allowed already: no second question.
    if (!Application::isTerminating() && delegate_.windowShouldClose &&
        !delegate_.windowShouldClose(window_)) {
      // Ignoring the event tells Qt that the close was refused; returning true keeps the event
      // from the window, whose own handler could accept it again.
      event->ignore();
      return true;
    }
    // A closed window may be shown and closed again, yet the notice goes out at the first allowed
    // close only. The flag is set before the call, so a close made inside the handler does not
    // repeat it.
    if (!willCloseSent_ && delegate_.windowWillClose) {
      willCloseSent_ = true;
      delegate_.windowWillClose(window_);
    }
    // An end asked for inside this close waits until the close is done.
    if (Application::isTerminating()) {
      // Queued, so quit runs from the event loop after this event has been handled.
      QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                Qt::QueuedConnection);
    }
    return false;
  }

 private:
  QWidget* window_;
  WindowDelegate delegate_;
  bool willCloseSent_ = false;
};

}  // namespace

void Window::makeKeyAndOrderFront() {
  widget_->show();
  widget_->raise();
  widget_->activateWindow();
}

void Window::orderOut() { widget_->hide(); }

// Qt draws the mark where the window title holds the placeholder [*].
void Window::setDocumentEdited(bool edited) { widget_->setWindowModified(edited); }

bool Window::isDocumentEdited() const { return widget_->isWindowModified(); }

bool Window::isVisible() const { return widget_->isVisible(); }

QString Window::title() const { return widget_->windowTitle(); }

void Window::setTitle(const QString& title) { widget_->setWindowTitle(title); }

void Window::performClose() { widget_->close(); }

void Window::setDelegate(const WindowDelegate& delegate) {
  widget_->installEventFilter(new CloseGuard(widget_, delegate));
}

void Window::showStatusMessage(const QString& message) {
  constexpr int kShownForMilliseconds = 10000;
  // The cast gives null for a widget that is not a QMainWindow, and the message is then dropped.
  if (auto* main = qobject_cast<QMainWindow*>(widget_)) {
    main->statusBar()->showMessage(message, kShownForMilliseconds);
  }
}

// The window must be a QMainWindow, since its status bar takes the button.
Button Window::addStatusButton(const QString& name) {
  auto* main = qobject_cast<QMainWindow*>(widget_);
  auto* button = new QPushButton(main);
  button->setObjectName(name);
  button->setFlat(true);
  // A click leaves the keyboard focus where it was, so typing can go on.
  button->setFocusPolicy(Qt::NoFocus);
  main->statusBar()->addPermanentWidget(button);
  Button::watchClicks(button);
  return Button(button);
}

Label Window::addStatusLabel(const QString& name) {
  auto* main = qobject_cast<QMainWindow*>(widget_);
  auto* label = new QLabel(main);
  label->setObjectName(name);
  main->statusBar()->addPermanentWidget(label);
  return Label(label);
}

QString Window::statusMessage() const {
  auto* main = qobject_cast<QMainWindow*>(widget_);
  return main ? main->statusBar()->currentMessage() : QString();
}

}  // namespace tambrel::platform
