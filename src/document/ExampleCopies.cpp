/*
 * Gives the user an editable copy of an example: it makes the folder, picks a free name in it,
 * copies the song, then brings the samples along. A step that fails ends the work with the
 * system's message.
 */
#include "document/ExampleCopies.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace tambrel::document {
namespace {

// The folder of samples that the examples name, beside them.
const QString kSamplesFolder = QStringLiteral("samples");

std::filesystem::path fileSystemPath(const QString& path) {
  return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Tries the example's own name, then numbers from 2 up. Only the last suffix is split off: a taken
// "a.b.mml" gives "a.b-2.mml".
QString freeName(const QDir& folder, const QFileInfo& example) {
  QString name = example.fileName();
  for (int number = 2; folder.exists(name); ++number) {
    name = QStringLiteral("%1-%2.%3")
               .arg(example.completeBaseName())
               .arg(number)
               .arg(example.suffix());
  }
  return folder.filePath(name);
}

}  // namespace

Result<QString> copyExample(const QString& examplePath, const QString& folder) {
  std::error_code error;
  std::filesystem::create_directories(fileSystemPath(folder), error);
  if (error) return Unexpected(Failure{error.message()});
  const QFileInfo example(examplePath);
  const QString copy = freeName(QDir(folder), example);
  // Without copy options this fails if the file exists, so one made since the name was chosen is
  // not overwritten.
  std::filesystem::copy_file(fileSystemPath(examplePath), fileSystemPath(copy), error);
  if (error) return Unexpected(Failure{error.message()});
  const QString samples = example.dir().filePath(kSamplesFolder);
  const QString samplesCopy = QDir(folder).filePath(kSamplesFolder);
  if (QFileInfo(samples).isDir() && !QFileInfo::exists(samplesCopy)) {
    std::filesystem::copy(fileSystemPath(samples), fileSystemPath(samplesCopy),
                          std::filesystem::copy_options::recursive, error);
    if (error) return Unexpected(Failure{error.message()});
  }
  return copy;
}

}  // namespace tambrel::document
