#pragma once

#include <QString>
#include <string_view>

// POSIX path strings, without a trailing separator in any result but "/".
namespace tambrel::platform {

// The user's home directory.
QString NSHomeDirectory();

// "/a/b" gives "b", "a/" gives "a", "/" gives "/", "" gives "".
QString lastPathComponent(const QString& path);
// "/a/b" gives "/a", "/a" and "/" give "/", "a/" and a bare "a" give "".
QString stringByDeletingLastPathComponent(const QString& path);
// Joins with one separator: "/a" and "b" give "/a/b", "/" and "b" give "/b", "" and "b" give "b".
QString stringByAppendingPathComponent(const QString& path, const QString& component);

// The path made absolute against the current folder; an absolute one as given.
QString absolutePath(const QString& path);

// The program's folder for state that outlives a run but is no setting:
// "Tambrel" in $XDG_STATE_HOME, ~/.local/state when that is not set.
QString userStateFolder();
// Where this user's files of the program live: $XDG_DATA_HOME/Tambrel, or
// ~/.local/share/Tambrel when the variable is unset or empty.
QString userDataFolder();

// The application bundle: the folder that holds the running program where
// the bundle layout puts it (tambrel/common/bundle_layout.hpp).
class Bundle {
 public:
  static Bundle mainBundle();
  QString bundlePath() const { return path_; }
  // The full path of a place of the bundle layout (tambrel::bundle::k...).
  QString pathOf(std::string_view place) const;
  // Points mainBundle at another folder, for programs that do not run from a bundle.
  static void setMainBundlePathForTesting(const QString& path);

 private:
  explicit Bundle(QString path) : path_(std::move(path)) {}
  QString path_;
};

}  // namespace tambrel::platform
