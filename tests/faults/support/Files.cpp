/*
 * Prepares and inspects real files for the fault scenarios: the two makers throw as soon as a step
 * fails, while the other functions report through their return values.
 */
#include "Files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <stdexcept>

#include "ChildRun.hpp"

namespace tambrel::faults {
namespace {

void require(bool holds, const QString& path, const char* what) {
  if (!holds) throw std::runtime_error(QFile::encodeName(path).toStdString() + ": cannot " + what);
}

void hand(const QString& path, mode_t mode) {
  const QByteArray name = QFile::encodeName(path);
  // A failed chown matters only when running as root; an ordinary user goes on as the owner.
  require(::chown(name.constData(), testing::kNobody, testing::kNobody) == 0 || ::geteuid() != 0,
          path, "chown");
  // Comes after chown, which can clear set-id bits, and sets the exact mode whatever the umask.
  require(::chmod(name.constData(), mode) == 0, path, "chmod");
}

}  // namespace

void makeFile(const QString& path, const QByteArray& bytes, mode_t mode) {
  QFile file(path);
  require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), path, "write");
  require(file.write(bytes) == bytes.size(), path, "write");
  file.close();
  hand(path, mode);
}

void makeFolder(const QString& path, mode_t mode) {
  require(QDir().mkpath(path), path, "make the folder");
  hand(path, mode);
}

bool setMode(const QString& path, mode_t mode) {
  return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

mode_t modeOf(const QString& path) {
  struct stat status {};
  if (::stat(QFile::encodeName(path).constData(), &status) != 0) return 0;
  // Drops the file type: 0100644 gives 0644.
  return status.st_mode & 07777;
}

QStringList namesIn(const QString& folder) {
  // The System filter also lists dangling links.
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                QDir::NoDotAndDotDot);
}

}  // namespace tambrel::faults
