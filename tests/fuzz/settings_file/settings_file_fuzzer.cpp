// Any bytes as the settings file: the store reads what it can, a write keeps
// a damaged file beside the new one byte for byte, and what it writes reads
// back the same.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/UserDefaults.hpp"

namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

const QString kKeys[] = {QStringLiteral("mainFilename"), QStringLiteral("reloadFlag"),
                         QStringLiteral("prefConfigs")};

QByteArray contentOf(const QString& path) {
  QFile file(path);
  require(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static QTemporaryDir folder;
  require(folder.isValid());
  const QString path = folder.filePath(QStringLiteral("settings.json"));
  const QString kept = path + QStringLiteral(".bad");
  QFile::remove(kept);
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  {
    QFile file(path);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    require(file.write(bytes) == bytes.size());
  }

  tambrel::platform::UserDefaults store(path);
  QVariant values[std::size(kKeys)];
  for (std::size_t index = 0; index < std::size(kKeys); ++index) {
    values[index] = store.objectForKey(kKeys[index]);
  }
  require(store.synchronize().has_value());

  const bool damaged = QFile::exists(kept);
  // Either the file was read as it is or it is kept as it was.
  if (damaged) {
    require(contentOf(kept) == bytes);
    for (const QVariant& value : values) require(!value.isValid());
  }
  tambrel::platform::UserDefaults reread(path);
  for (std::size_t index = 0; index < std::size(kKeys); ++index) {
    require(reread.objectForKey(kKeys[index]) == values[index]);
  }
  return 0;
}
