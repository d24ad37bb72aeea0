#pragma once

#include <sys/types.h>

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tambrel::playback {

// The NSF that compiling a song writes beside it, NAME.nsf for NAME.mml, and
// whether the compile at hand wrote it: made before the compile, asked after
// it, so that an image left by an earlier compile is never taken for a new one.
class CompiledImage {
 public:
  explicit CompiledImage(const QString& sourcePath);

  const QString& path() const { return path_; }
  // The image, when the file was written since this was made.
  std::optional<std::vector<std::uint8_t>> writtenImage() const;

 private:
  // What tells one write of the file from another: a new file (the compiler
  // replaces it whole) or a new modification time.
  struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNanoseconds = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };
  static std::optional<Stamp> stampOf(const QString& path);

  QString path_;
  std::optional<Stamp> before_;
};

}  // namespace tambrel::playback
