/*
 * Splits and joins POSIX paths as plain text, without asking whether they exist, and derives the
 * program's folders from the environment and its own location. Splitting and joining first trim
 * the path with withoutTrailingSeparators, which leaves "/" and the empty path as the special
 * cases. The bundle's folder is worked out anew at each call of mainBundle, unless an override is
 * set.
 */
#include "platform/Paths.hpp"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <cstddef>

#include "tambrel/common/bundle_layout.hpp"

namespace tambrel::platform {
namespace {

// A static inside a function is made at first use, so it is ready whenever it is called. Empty
// means no override.
QString& bundleOverride() {
  static QString path;
  return path;
}

// Drops trailing separators, keeping a lone "/".
QString withoutTrailingSeparators(const QString& path) {
  // Stopping at 1 keeps the first character: "a//" gives "a" and "//" gives "/". An empty path
  // skips the loop.
  qsizetype end = path.size();
  while (end > 1 && path[end - 1] == QLatin1Char('/')) --end;
  return path.left(end);
}

}  // namespace

QString NSHomeDirectory() { return withoutTrailingSeparators(QDir::homePath()); }

QString userStateFolder() {
  // Unset and empty both read as empty, so both take the default below.
  const QString stateHome = qEnvironmentVariable("XDG_STATE_HOME");
  const QString base = stateHome.isEmpty() ? NSHomeDirectory() + QStringLiteral("/.local/state")
                                           : withoutTrailingSeparators(stateHome);
  return stringByAppendingPathComponent(base, QStringLiteral("Tambrel"));
}

QString lastPathComponent(const QString& path) {
  const QString trimmed = withoutTrailingSeparators(path);
  if (trimmed == QLatin1String("/")) return trimmed;
  // With no separator lastIndexOf gives -1, so mid starts at 0 and keeps the whole name.
  return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

QString stringByDeletingLastPathComponent(const QString& path) {
  const QString trimmed = withoutTrailingSeparators(path);
  const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) return QString();
  if (slash == 0) return QStringLiteral("/");
  // Trimmed again for doubled separators: in "/a//b" the last one is at 3, which leaves "/a/",
  // then "/a".
  return withoutTrailingSeparators(trimmed.left(slash));
}

QString stringByAppendingPathComponent(const QString& path, const QString& component) {
  const QString base = withoutTrailingSeparators(path);
  if (base.isEmpty()) return component;
  if (base == QLatin1String("/")) return base + component;
  return base + QLatin1Char('/') + component;
}

QString absolutePath(const QString& path) {
  if (path.startsWith(QLatin1Char('/'))) return path;
  return stringByAppendingPathComponent(QDir::currentPath(), path);
}

Bundle Bundle::mainBundle() {
  if (!bundleOverride().isEmpty()) return Bundle(bundleOverride());
  // The program sits in the bundle where the layout puts it; its own resolved
  // location is the only reliable start, whatever the current directory or a
  // link's path.
  QString path = QCoreApplication::applicationDirPath();
  const auto folders = std::count(bundle::kProgram.begin(), bundle::kProgram.end(), '/');
  // Climbs one folder for each separator in the program's place. A place such as "x/y/prog" has
  // two, so from "/opt/t/x/y" it arrives at "/opt/t".
  for (std::ptrdiff_t up = 0; up < folders; ++up) path = stringByDeletingLastPathComponent(path);
  return Bundle(path);
}

QString Bundle::pathOf(std::string_view place) const {
  // The length is passed along because a string_view need not end in a null character.
  return stringByAppendingPathComponent(
      path_, QString::fromUtf8(place.data(), static_cast<qsizetype>(place.size())));
}

QString userDataFolder() {
  const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
  const QString base =
      dataHome.isEmpty() ? stringByAppendingPathComponent(
                               stringByAppendingPathComponent(NSHomeDirectory(), ".local"), "share")
                         : dataHome;
  // A trailing separator in dataHome does no harm, since the join trims its base.
  return stringByAppendingPathComponent(base, "Tambrel");
}

void Bundle::setMainBundlePathForTesting(const QString& path) {
  bundleOverride() = withoutTrailingSeparators(path);
}

}  // namespace tambrel::platform
