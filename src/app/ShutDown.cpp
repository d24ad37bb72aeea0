/*
 * When the main window closes, stores the source path, reload checkbox and user configurations for
 * the next run, then frees both configuration lists.
 */
#include <QVariantList>

#include "app/SettingsKeys.hpp"
#include "app/TambrelCtrl.hpp"
#include "compile/ConfigLists.hpp"
#include "platform/Panels.hpp"
#include "platform/UserDefaults.hpp"

namespace tambrel {
namespace {

// The settings are lost for the next run unless the user is told why now.
void reportUnsavedSettings(const platform::SettingsWriteFailure& failure) {
  platform::Alert::alertWithMessageText(QStringLiteral("The settings could not be saved."),
                                        QStringLiteral("OK"), QString(), QString(),
                                        failure.file + QStringLiteral(": ") + failure.reason)
      .runModal();
}

}  // namespace

void TambrelCtrl::windowWillClose(Sender) {
  platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
  // With no source path adopted, nothing is stored, not even edited configurations.
  if (name_file) {
    defaults.setObject(prefReloadCheck.intValue(), settings_keys::reloadFlag);
    defaults.setObject(*name_file, settings_keys::mainFilename);
    defaults.setObject(storedConfigs(*configs), settings_keys::prefConfigs);
    // A failed write holds things up only until its alert is dismissed; the lists are freed either
    // way.
    if (const auto written = defaults.synchronize(); !written)
      reportUnsavedSettings(written.error());
  }
  // Must follow storedConfigs, which reads this list; prefAdd and prefDelete dereference it too,
  // so neither may run afterwards.
  configs.reset();
  base_configs.reset();
}

}  // namespace tambrel
