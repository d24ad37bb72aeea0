#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "platform/NSObject.hpp"

namespace tambrel::platform {

// Posted by a text view's undo history each time an edit adds an undo step.
inline const QString NSUndoManagerWillCloseUndoGroupNotification =
    QStringLiteral("NSUndoManagerWillCloseUndoGroupNotification");
// Posted by a text view's undo history once after each undo.
inline const QString NSUndoManagerDidUndoChangeNotification =
    QStringLiteral("NSUndoManagerDidUndoChangeNotification");

struct Notification {
  QString name;
  Sender object = nullptr;
};

// Delivers notifications on the main thread, synchronously, to every observer
// registered for the name; an observer given no object hears every sender.
class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;

  static NotificationCenter& defaultCenter();

  void addObserver(const void* observer, Handler handler, const QString& name,
                   Sender object = nullptr);
  void postNotification(const QString& name, Sender object);
  void removeObserver(const void* observer);

 private:
  struct Observation {
    const void* observer;
    Handler handler;
    QString name;
    Sender object;
  };
  std::vector<Observation> observations_;
};

}  // namespace tambrel::platform
