#include "document/AtomicWrite.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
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
std::optional<QString> writeAndClose(std::FILE* stream, const QByteArray& bytes) {
  int error = 0;
  const auto size = static_cast<std::size_t>(bytes.size());
  if (size > 0 && std::fwrite(bytes.constData(), 1, size, stream) != size) error = errno;
  if (error == 0 && std::fflush(stream) != 0) error = errno;
  if (error == 0 && ::fsync(::fileno(stream)) != 0) error = errno;
  if (std::fclose(stream) != 0 && error == 0) error = errno;
  if (error != 0) return reason(error);
  return std::nullopt;
}

mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes) {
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
    std::FILE* stream = std::fopen(target.c_str(), "w");
    if (stream == nullptr) return reason(errno);
    return writeAndClose(stream, bytes);
  }
  std::optional<QString> failure;
  if (::fchmod(descriptor, exists ? existing.st_mode & 07777 : newFileMode()) != 0) {
    failure = reason(errno);
    ::close(descriptor);
  } else if (std::FILE* stream = ::fdopen(descriptor, "w"); stream == nullptr) {
    failure = reason(errno);
    ::close(descriptor);
  } else {
    failure = writeAndClose(stream, bytes);
  }
  if (!failure && ::rename(temporary.c_str(), target.c_str()) != 0) failure = reason(errno);
  if (failure) ::unlink(temporary.c_str());
  return failure;
}

}  // namespace tambrel::document
