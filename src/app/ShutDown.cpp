#include <QVariantList>

#include "app/SettingsKeys.hpp"
#include "app/SharedState.hpp"
#include "app/TambrelCtrl.hpp"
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
  if (state::name_file) {
    defaults.setObject(prefReloadCheck.intValue(), settings_keys::reloadFlag);
    defaults.setObject(*state::name_file, settings_keys::mainFilename);
    QVariantList records;
    for (const ConfigDict& record : *state::configs) records.append(record.values());
    defaults.setObject(records, settings_keys::prefConfigs);
    if (const auto failure = defaults.synchronize()) reportUnsavedSettings(*failure);
  }
  state::configs.reset();
  state::base_configs.reset();
}

}  // namespace tambrel
