#include "document/RecoveryFile.hpp"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <span>

#include "platform/Paths.hpp"
#include "tambrel/common/atomic_write.hpp"

namespace tambrel::document {
namespace {

// The first line says what the file is; the second the source path,
// percent-encoded so that any path fits on one line; the rest is the text.
const QByteArray kMagic = QByteArrayLiteral("Tambrel recovery 1\n");

QString fileNameFor(const std::optional<QString>& source) {
  if (!source) return QStringLiteral("untitled.recovery");
  const QByteArray digest =
      QCryptographicHash::hash(source->toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
  return QString::fromLatin1(digest) + QStringLiteral(".recovery");
}

QByteArray sourceLine(const std::optional<QString>& source) {
  return (source ? QUrl::toPercentEncoding(*source) : QByteArray()) + '\n';
}

}  // namespace

RecoveryFile::RecoveryFile(const std::optional<QString>& sourcePath)
    : source_(sourcePath),
      path_(platform::stringByAppendingPathComponent(platform::userStateFolder(),
                                                     fileNameFor(sourcePath))) {}

Result<void> RecoveryFile::keep(const QString& text) const {
  if (!QDir().mkpath(platform::userStateFolder())) {
    return failed("cannot make the folder " + platform::userStateFolder().toStdString());
  }
  const QByteArray bytes = kMagic + sourceLine(source_) + text.toUtf8();
  // Synced: the copy is there for the moments when the program and the
  // system go down without warning.
  return writeFileAtomically(
      QFile::encodeName(path_).toStdString(),
      std::as_bytes(std::span(bytes.constData(), static_cast<std::size_t>(bytes.size()))),
      Durability::Synced);
}

void RecoveryFile::remove() const { QFile::remove(path_); }

std::optional<RecoveryFile::Recovered> RecoveryFile::read() const {
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  if (file.readLine() != kMagic) return std::nullopt;
  // Two paths may share a file name only by a hash collision: the copy
  // must be the one of this source.
  if (file.readLine() != sourceLine(source_)) return std::nullopt;
  return Recovered{QString::fromUtf8(file.readAll()), QFileInfo(file).lastModified()};
}

std::optional<RecoveryFile::Recovered> RecoveryFile::newerThanSource() const {
  std::optional<Recovered> recovered = read();
  if (!recovered || !source_) return recovered;
  const QFileInfo source(*source_);
  if (!source.exists()) return recovered;
  if (source.lastModified() > recovered->kept) return std::nullopt;
  QFile file(*source_);
  // A copy of what the file holds anyway is nothing to recover.
  if (file.open(QIODevice::ReadOnly) && file.readAll() == recovered->text.toUtf8()) {
    return std::nullopt;
  }
  return recovered;
}

}  // namespace tambrel::document
