#include "document/AtomicWrite.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace tambrel::document {
namespace {

QString reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file that path names once every symbolic link is followed; it need not exist.
std::string followLinks(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    std::string target(static_cast<std::size_t>(link.st_size) + 1, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) return path;
    target.resize(static_cast<std::size_t>(length));
    path = target.starts_with('/') ? target : folderOf(path) + "/" + target;
  }
  return path;
}

// Writes bytes to stream and closes it, answering the first failure's reason.
// The permission bits, when given, are set only once the bytes are written,
// since a write clears the set-user-ID and set-group-ID bits.
std::optional<QString> writeAndClose(std::FILE* stream, const QByteArray& bytes,
                                     std::optional<mode_t> mode = std::nullopt) {
  int error = 0;
  const auto size = static_cast<std::size_t>(bytes.size());
  if (size > 0 && std::fwrite(bytes.constData(), 1, size, stream) != size) error = errno;
  if (error == 0 && std::fflush(stream) != 0) error = errno;
  if (error == 0 && ::fsync(::fileno(stream)) != 0) error = errno;
  if (error == 0 && mode && ::fchmod(::fileno(stream), *mode) != 0) error = errno;
  if (std::fclose(stream) != 0 && error == 0) error = errno;
  if (error != 0) return reason(error);
  return std::nullopt;
}

// The whole content of the file, or none when it cannot be read.
std::optional<QByteArray> contentOf(const std::string& path) {
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  if (stream == nullptr) return std::nullopt;
  QByteArray content;
  char chunk[4096];
  for (std::size_t count; (count = std::fread(chunk, 1, sizeof chunk, stream)) > 0;) {
    content.append(chunk, static_cast<qsizetype>(count));
  }
  const bool whole = std::ferror(stream) == 0;
  std::fclose(stream);
  if (!whole) return std::nullopt;
  return content;
}

// Writes the file where it is, for a folder that takes no new file. A write
// that fails part-way would leave the file cut short, so its old content is
// put back then.
std::optional<QString> writeInPlace(const std::string& target, const QByteArray& bytes) {
  const std::optional<QByteArray> old = contentOf(target);
  std::FILE* stream = std::fopen(target.c_str(), "w");
  if (stream == nullptr) return reason(errno);
  const std::optional<QString> failure = writeAndClose(stream, bytes);
  if (failure && old) {
    if (std::FILE* restore = std::fopen(target.c_str(), "w")) writeAndClose(restore, *old);
  }
  return failure;
}

mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::optional<QString> writeReplacing(const QString& path, const QByteArray& bytes) {
  const std::string target = followLinks(path.toStdString());
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return reason(EISDIR);
  // Renaming over a file that may not be written would get round its
  // permissions: refuse as opening it for writing would.
  if (exists && ::access(target.c_str(), W_OK) != 0) return reason(errno);

  std::string temporary =
      folderOf(target) + "/." + target.substr(target.rfind('/') + 1) + ".XXXXXX";
  const int descriptor = ::mkstemp(temporary.data());
  if (descriptor < 0) {
    if (errno != EACCES && errno != EPERM) return reason(errno);
    // The folder takes no new file, but the file itself may be writable.
    return writeInPlace(target, bytes);
  }
  std::optional<QString> failure;
  if (std::FILE* stream = ::fdopen(descriptor, "w"); stream == nullptr) {
    failure = reason(errno);
    ::close(descriptor);
  } else {
    failure = writeAndClose(stream, bytes, exists ? existing.st_mode & 07777 : newFileMode());
  }
  if (!failure && ::rename(temporary.c_str(), target.c_str()) != 0) failure = reason(errno);
  if (failure) ::unlink(temporary.c_str());
  return failure;
}

}  // namespace

Result<void> writeFileAtomically(const QString& path, const QByteArray& bytes) {
  if (std::optional<QString> failure = writeReplacing(path, bytes)) {
    return failed(failure->toStdString());
  }
  return {};
}

}  // namespace tambrel::document
