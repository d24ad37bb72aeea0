#include "app/SharedState.hpp"
#include "app/TambrelCtrl.hpp"
#include "platform/NotificationCenter.hpp"

namespace tambrel {

using platform::NotificationCenter;

void TambrelCtrl::awakeFromNib() {
  NotificationCenter::defaultCenter().addObserver(
      this, [this](const platform::Notification& n) { changeNotif(&n); },
      platform::NSUndoManagerWillCloseUndoGroupNotification);
  NotificationCenter::defaultCenter().addObserver(
      this, [this](const platform::Notification& n) { undoNotif(&n); },
      platform::NSUndoManagerDidUndoChangeNotification);
  createMainPop();
}

}  // namespace tambrel
