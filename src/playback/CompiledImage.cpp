/*
 * Tells a fresh image from an old one by comparing the file's stamp at construction with its stamp
 * when writtenImage is called.
 */
#include "playback/CompiledImage.hpp"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tambrel::playback {

CompiledImage::CompiledImage(const QString& sourcePath) {
  const QFileInfo source(sourcePath);
  // Only the last suffix is replaced: song.v2.mml gives song.v2.nsf.
  path_ = source.dir().filePath(source.completeBaseName() + QStringLiteral(".nsf"));
  before_ = stampOf(path_);
}

std::optional<CompiledImage::Stamp> CompiledImage::stampOf(const QString& path) {
  struct stat status {};
  if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  return Stamp{
      status.st_dev, status.st_ino, status.st_size,
      static_cast<long long>(status.st_mtim.tv_sec) * 1'000'000'000LL + status.st_mtim.tv_nsec};
}

std::optional<std::vector<std::uint8_t>> CompiledImage::writtenImage() const {
  const std::optional<Stamp> now = stampOf(path_);
  // With no file before, before_ is empty and differs from any stamp, so a first image counts as
  // written.
  if (!now || now == before_) return std::nullopt;
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace tambrel::playback
