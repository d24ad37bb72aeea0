#pragma once

#include <QString>
#include <QStringList>

#include "platform/UserDefaults.hpp"

namespace tambrel::platform {

// The files opened or saved last, newest first, in a store of their own
// beside the settings file: the settings file keeps only its own keys, and
// the list is written at each change so that a run that ends badly keeps it.
class RecentFiles {
 public:
  static constexpr int kKept = 10;

  // recent-files.json in the settings file's folder.
  static QString storePath();

  explicit RecentFiles(const QString& path);

  QStringList paths() const;
  // Puts path first, once; the oldest beyond kKept go.
  Result<void, SettingsWriteFailure> add(const QString& path);
  Result<void, SettingsWriteFailure> remove(const QString& path);

 private:
  Result<void, SettingsWriteFailure> keep(const QStringList& paths);

  UserDefaults store_;
};

}  // namespace tambrel::platform
