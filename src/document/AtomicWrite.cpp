#include "document/AtomicWrite.hpp"

#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tambrel::document {
namespace {

QString reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes) {
  const QByteArray nativePath = path.toUtf8();
  // Replacing a file that may not be written to would get round its
  // permissions; refuse as opening it for writing would.
  struct stat existing {};
  if (::stat(nativePath.constData(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return reason(EISDIR);
    if (::access(nativePath.constData(), W_OK) != 0) return reason(errno);
  }
  QSaveFile file(path);
  file.setDirectWriteFallback(true);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  if (file.write(bytes) != bytes.size()) {
    const QString why = file.errorString();
    file.cancelWriting();
    return why;
  }
  if (!file.commit()) return file.errorString();
  return std::nullopt;
}

}  // namespace tambrel::document
