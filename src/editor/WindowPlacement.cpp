#include "editor/WindowPlacement.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <array>

namespace tambrel::editor {
namespace {

// The window system's frame around a window that it has shown.
QMargins frameAround(const QWidget* shown) {
  const QRect inner = shown->geometry();
  const QRect outer = shown->frameGeometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

bool whollyOnAScreen(const QRect& frame) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  return std::any_of(screens.begin(), screens.end(), [&frame](const QScreen* screen) {
    return screen->availableGeometry().contains(frame);
  });
}

class OnScreenBeside : public QObject {
 public:
  OnScreenBeside(QWidget* window, QWidget* anchor)
      : QObject(window), window_(window), anchor_(anchor) {
    window->installEventFilter(this);
  }

 protected:
  // A window is shown after this event and before the window system maps
  // it, so that it appears where it is put.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Show) place();
    return QObject::eventFilter(watched, event);
  }

 private:
  void place() {
    // Before it is first shown the window has no frame yet: the anchor's tells its size.
    const QMargins frame = frameAround(anchor_);
    QRect outer = window_->geometry().marginsAdded(frame);
    if (placed_ && whollyOnAScreen(outer)) return;
    placed_ = true;
    const QRect area = anchor_->screen()->availableGeometry();
    outer.setSize(outer.size().boundedTo(area.size()));
    const QRect beside = anchor_->frameGeometry();
    const std::array<QPoint, 4> places{QPoint(beside.right() + 1, beside.top()),
                                       QPoint(beside.left(), beside.bottom() + 1),
                                       QPoint(beside.left() - outer.width(), beside.top()),
                                       QPoint(beside.left(), beside.top() - outer.height())};
    outer.moveTopLeft(places.front());
    for (const QPoint& place : places) {
      const QRect candidate(place, outer.size());
      if (area.contains(candidate)) {
        outer = candidate;
        break;
      }
    }
    outer.moveLeft(std::clamp(outer.left(), area.left(), area.right() - outer.width() + 1));
    outer.moveTop(std::clamp(outer.top(), area.top(), area.bottom() - outer.height() + 1));
    window_->setGeometry(outer.marginsRemoved(frame));
  }

  QWidget* window_;
  QWidget* anchor_;
  bool placed_ = false;
};

}  // namespace

void keepOnScreenBeside(platform::Window window, platform::Window anchor) {
  new OnScreenBeside(window.widget(), anchor.widget());
}

}  // namespace tambrel::editor
