#include "tambrel/dmc/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace tambrel::dmc {

namespace {

// A temporary file beside the target that is removed unless it is committed.
class TemporaryFile {
 public:
  // O_EXCL under a fresh name rather than mkstemp, so the file gets the usual
  // mode from the umask like any other document the user saves.
  explicit TemporaryFile(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      path_ =
          target.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ < 0 && errno != EEXIST) break;
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(path_.c_str());
  }

  bool opened() const { return fd_ >= 0; }

  bool write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
  }

  // Flushes, closes and renames over the target; errno says why on failure.
  bool commit(const std::filesystem::path& target) {
    if (::fsync(fd_) != 0) return false;
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) return false;
    if (::rename(path_.c_str(), target.c_str()) != 0) return false;
    committed_ = true;
    return true;
  }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace

std::string writeFileAtomically(const std::filesystem::path& path,
                                std::span<const std::uint8_t> bytes) {
  TemporaryFile temporary(path);
  if (!temporary.opened() || !temporary.write(bytes) || !temporary.commit(path)) {
    return path.string() + ": " + std::strerror(errno);
  }
  return {};
}

}  // namespace tambrel::dmc
