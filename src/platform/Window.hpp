#pragma once

#include <QString>

#include "platform/Button.hpp"
#include "platform/Controls.hpp"

class QWidget;

namespace tambrel::platform {

struct WindowDelegate;

// A top-level window: the main window, the result window or the preferences panel.
// A non-owning handle; the interface description owns the window.
class Window {
 public:
  Window() = default;
  explicit Window(QWidget* widget) : widget_(widget) {}

  // Shows the window in front of the others and gives it the keyboard focus.
  void makeKeyAndOrderFront();
  // Hides the window without closing it.
  void orderOut();
  // Shows or clears the unsaved-changes mark in the title.
  void setDocumentEdited(bool edited);
  bool isDocumentEdited() const;
  bool isVisible() const;
  QString title() const;
  // Shows a short message in the window's status line, for a while; a window
  // without one shows nothing.
  void showStatusMessage(const QString& message);
  // The message the status line shows now, empty when none.
  QString statusMessage() const;
  // Adds a flat button or a label for good at the right of the main
  // window's status line, after those added before, named so that actions
  // can be connected to it.
  Button addStatusButton(const QString& name);
  Label addStatusLabel(const QString& name);
  void setTitle(const QString& title);
  // Asks the window to close, as the window manager's close button does.
  void performClose();
  // Makes delegate the one that decides on and hears of this window's closing.
  void setDelegate(const WindowDelegate& delegate);

  QWidget* widget() const { return widget_; }
  explicit operator bool() const { return widget_ != nullptr; }

 private:
  QWidget* widget_ = nullptr;
};

}  // namespace tambrel::platform
