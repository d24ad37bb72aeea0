/*
 * Brings the controller from loaded interface to working state. Stored settings are read through
 * helpers that check their kind, then the saved configurations join the list that init created, so
 * init must have run first. Observers come next, and the file, menus and recovery steps run last,
 * on top of that state.
 */
#include <QVariantList>
#include <optional>

#include "app/SettingsKeys.hpp"
#include "app/TambrelCtrl.hpp"
#include "compile/ConfigLists.hpp"
#include "platform/NotificationCenter.hpp"
#include "platform/UserDefaults.hpp"

namespace tambrel {
namespace {

// A stored value of another kind than its key's counts as absent.
std::optional<QString> storedString(const QVariant& value) {
  if (value.typeId() != QMetaType::QString) return std::nullopt;
  return value.toString();
}

// The kind is checked first because toInt would also convert: a stored string "1" gives none here,
// not 1.
std::optional<int> storedInteger(const QVariant& value) {
  if (value.typeId() != QMetaType::Int) return std::nullopt;
  return value.toInt();
}

std::optional<QVariantList> storedArray(const QVariant& value) {
  if (value.typeId() != QMetaType::QVariantList) return std::nullopt;
  return value.toList();
}

}  // namespace

void TambrelCtrl::awakeFromNib() {
  platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
  const std::optional<QString> mainFilename =
      storedString(defaults.objectForKey(settings_keys::mainFilename));
  // With no usable stored flag the checkbox keeps the state it already has.
  if (const std::optional<int> reloadFlag =
          storedInteger(defaults.objectForKey(settings_keys::reloadFlag))) {
    prefReloadCheck.setIntValue(*reloadFlag);
  }
  const std::optional<QVariantList> storedConfigs =
      storedArray(defaults.objectForKey(settings_keys::prefConfigs));
  // Leaves the initial -1, which means not counting, before the observers below can report a
  // change.
  save_cnt = 0;
  if (storedConfigs) {
    for (ConfigDict& record : configsFromStored(*storedConfigs))
      configs->push_back(std::move(record));
  }
  platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
  center.addObserver(
      this, [this](const platform::Notification& n) { changeNotif(&n); },
      platform::NSUndoManagerWillCloseUndoGroupNotification);
  center.addObserver(
      this, [this](const platform::Notification& n) { undoNotif(&n); },
      platform::NSUndoManagerDidUndoChangeNotification);
  // A file from the command line wins over the stored path; with neither, none is passed on.
  dispFilename(launch_file ? launch_file : mainFilename);
  createMainPop();
  createRecentMenu();
  createExamplesMenu();
  offerRecovery();
  startKeepingRecoveryCopies();
}

}  // namespace tambrel
