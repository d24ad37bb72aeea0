/*
 * Replaces a file's contents in one step: the bytes go to a temporary file in the target's own
 * folder, which is then renamed over the target, so the target is not seen half written. A
 * TemporaryFile owns the descriptor and the name, and removes the file on each early return. The
 * result is an empty string on success, else the reason.
 */
#include "tambrel/mml/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tambrel::mml {
namespace {

// The temporary file until it has been renamed: closed and removed if
// anything fails on the way.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& target) : path_(temporaryPattern(target)) {
    // mkstemp writes the name it chose over the X's in path_, which unlink and rename use later.
    descriptor_ = mkstemp(path_.data());
    created_ = descriptor_ >= 0;
  }
  ~TemporaryFile() {
    closeDescriptor();
    if (created_ && !renamed_) unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool opened() const { return created_; }
  int descriptor() const { return descriptor_; }
  const std::string& path() const { return path_; }

  bool close() {
    const int result = ::close(descriptor_);
    // Cleared even when closing fails, so that the destructor does not close the same number
    // again.
    descriptor_ = kClosed;
    return result == 0;
  }
  void markRenamed() { renamed_ = true; }

 private:
  static constexpr int kClosed = -2;
  // ".NAME.XXXXXX" beside the target, for mkstemp to fill in.
  static std::string temporaryPattern(const std::filesystem::path& target) {
    std::filesystem::path pattern = target.parent_path();
    pattern /= ".";
    pattern += target.filename();
    pattern += ".XXXXXX";
    return pattern.string();
  }
  void closeDescriptor() {
    if (descriptor_ >= 0) {
      ::close(descriptor_);
      descriptor_ = kClosed;
    }
  }

  std::string path_;
  int descriptor_ = -1;
  bool created_ = false;
  bool renamed_ = false;
};

// umask can be read only by setting it, so the old mask is put back at once. A mask of 022 gives
// 0644, where mkstemp's own mode is 0600.
mode_t defaultFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

std::string failure(const std::filesystem::path& file) {
  return file.string() + ": " + std::strerror(errno);
}

}  // namespace

std::string writeFileAtomically(const std::filesystem::path& target,
                                std::span<const std::uint8_t> bytes) {
  TemporaryFile temporary(target);
  if (!temporary.opened()) return failure(target);
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count =
        write(temporary.descriptor(), bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      return failure(target);
    }
    // write may take fewer bytes than asked, so the next round goes on from here.
    written += static_cast<std::size_t>(count);
  }
  // Closed before the rename, since close can still report a failed write.
  if (fchmod(temporary.descriptor(), defaultFileMode()) != 0 || !temporary.close()) {
    return failure(target);
  }
  if (rename(temporary.path().c_str(), target.c_str()) != 0) return failure(target);
  temporary.markRenamed();
  return {};
}

}  // namespace tambrel::mml
