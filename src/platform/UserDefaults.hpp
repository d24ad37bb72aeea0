#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariant>

#include "tambrel/common/result.hpp"

namespace tambrel::platform {

// What a write of the settings file met: the file and the system's reason.
struct SettingsWriteFailure {
  QString file;
  QString reason;
};

// The per-user settings store: one JSON object in one file, read once when the
// store is made and written whole only by synchronize. Values are strings,
// integer numbers, arrays (QVariantList) and string-keyed records
// (QVariantMap); keys and values this program does not know are kept as they
// came and written back unchanged.
class UserDefaults {
 public:
  // The store of this user, in settingsFilePath().
  static UserDefaults& standardUserDefaults();
  // $XDG_CONFIG_HOME/Tambrel/settings.json, or ~/.config/Tambrel/settings.json
  // when the variable is unset or empty.
  static QString settingsFilePath();
  // Makes standardUserDefaults read its file again, as a new run would.
  static void resetStandardUserDefaultsForTesting();

  // A store over the file at path: a missing file is an empty store, and so is
  // one that is not a JSON object, which is then kept beside it as path.bad
  // before the next write.
  explicit UserDefaults(QString path);

  // The value under key, or an invalid QVariant when the key is absent.
  QVariant objectForKey(const QString& key) const;
  // Keeps value under key until the next synchronize.
  void setObject(const QVariant& value, const QString& key);
  // Writes every key to the file at once, atomically, creating its folder when
  // missing. Fails with the file and the system's reason.
  Result<void, SettingsWriteFailure> synchronize();

 private:
  Result<void, SettingsWriteFailure> keepDamagedFile();

  QString path_;
  QJsonObject values_;
  bool damaged_ = false;
};

}  // namespace tambrel::platform
