#include "platform/ModalSession.hpp"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <utility>

namespace tambrel::platform {
namespace {

// What a person does with the mouse, the keyboard, touch, a pen, a drag or
// an input method; a key that makes a shortcut arrives as a shortcut instead.
bool isInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

// The widget lies in window, or in a popup opened from it (a context menu).
bool belongsTo(const QWidget* widget, const QWidget* window) {
  for (; widget != nullptr; widget = widget->parentWidget()) {
    if (widget == window) return true;
  }
  return false;
}

// The widget in which a shortcut acts: a button's own, a QShortcut's parent.
const QWidget* shortcutWidget(const QObject* receiver) {
  if (const auto* widget = qobject_cast<const QWidget*>(receiver)) return widget;
  return qobject_cast<const QWidget*>(receiver->parent());
}

class Session : public QObject {
 public:
  explicit Session(QWidget* window) : window_(window) {
    QCoreApplication::instance()->installEventFilter(this);
  }

  ModalResponse run() {
    loop_.exec();
    return response_;
  }

  // The first end counts: what the person asked for stands, whatever happens
  // in the moment before the loop is left.
  void end(ModalResponse response) {
    if (ended_) return;
    ended_ = true;
    response_ = response;
    loop_.exit();
  }

  // The program's end asked for during the session, asked for again now that
  // the session is over; it runs once the caller is back in the event loop.
  void repeatEndRequest() {
    if (endRequest_)
      QMetaObject::invokeMethod(QCoreApplication::instance(), endRequest_, Qt::QueuedConnection);
  }

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (event->type() == QEvent::Close) return close(receiver, event);
    if (event->type() == QEvent::Shortcut) return shortcut(receiver);
    if (!isInput(event->type())) return false;
    const auto* widget = qobject_cast<QWidget*>(receiver);
    // Events to the window system's windows reach their widgets next.
    return widget != nullptr && !belongsTo(widget, window_);
  }

 private:
  // A window's close is the person's; menus and tooltips close by themselves.
  bool close(QObject* receiver, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (widget == nullptr || !widget->isWindow()) return false;
    if (widget->windowType() != Qt::Window && widget->windowType() != Qt::Dialog) return false;
    askAgainAfter([window = QPointer<QWidget>(widget)] {
      if (window) window->close();
    });
    event->ignore();
    return true;
  }

  bool shortcut(QObject* receiver) {
    if (belongsTo(shortcutWidget(receiver), window_)) return false;
    auto* command = qobject_cast<QAction*>(receiver);
    if (command != nullptr && command->menuRole() == QAction::QuitRole) {
      askAgainAfter([command = QPointer<QAction>(command)] {
        if (command) command->trigger();
      });
    }
    return true;
  }

  void askAgainAfter(std::function<void()> request) {
    if (!endRequest_) endRequest_ = std::move(request);
    end(ModalResponse::Abort);
  }

  QWidget* window_;
  QEventLoop loop_;
  // Anything else that ends the loop (the application quitting) is an abort too.
  ModalResponse response_ = ModalResponse::Abort;
  bool ended_ = false;
  std::function<void()> endRequest_;
};

// The innermost session that runs now.
Session* running = nullptr;

}  // namespace

ModalResponse ModalSession::runModalForWindow(Window window) {
  Session session(window.widget());
  Session* outer = std::exchange(running, &session);
  const ModalResponse response = session.run();
  running = outer;
  session.repeatEndRequest();
  return response;
}

void ModalSession::stopModal() {
  if (running != nullptr) running->end(ModalResponse::Stop);
}

void ModalSession::abortModal() {
  if (running != nullptr) running->end(ModalResponse::Abort);
}

}  // namespace tambrel::platform
