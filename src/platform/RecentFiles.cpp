/*
 * Keeps the list as one value under a single key. Each change reads the whole list, edits that
 * copy and hands it to keep, whose result tells the caller whether the write succeeded.
 */
#include "platform/RecentFiles.hpp"

#include <QFileInfo>

#include "platform/Paths.hpp"

namespace tambrel::platform {
namespace {

const QString kPathsKey = QStringLiteral("recentFiles");

}  // namespace

QString RecentFiles::storePath() {
  return stringByAppendingPathComponent(
      stringByDeletingLastPathComponent(UserDefaults::settingsFilePath()),
      QStringLiteral("recent-files.json"));
}

RecentFiles::RecentFiles(const QString& path) : store_(path) {}

QStringList RecentFiles::paths() const {
  QStringList paths;
  for (const QVariant& value : store_.objectForKey(kPathsKey).toList()) {
    // Entries that are not strings are skipped, and so drop out of the store at the next change.
    if (value.typeId() == QMetaType::QString) paths << value.toString();
  }
  return paths;
}

Result<void, SettingsWriteFailure> RecentFiles::add(const QString& path) {
  QStringList paths = this->paths();
  // Removing first moves a known path: adding b to [a, b] gives [b, a]. Paths match only as
  // identical strings.
  paths.removeAll(path);
  paths.prepend(path);
  while (paths.size() > kKept) paths.removeLast();
  return keep(paths);
}

Result<void, SettingsWriteFailure> RecentFiles::remove(const QString& path) {
  QStringList paths = this->paths();
  paths.removeAll(path);
  return keep(paths);
}

Result<void, SettingsWriteFailure> RecentFiles::keep(const QStringList& paths) {
  store_.setObject(paths, kPathsKey);
  return store_.synchronize();
}

}  // namespace tambrel::platform
