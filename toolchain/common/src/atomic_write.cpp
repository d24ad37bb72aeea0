#include "tambrel/common/atomic_write.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace tambrel {
namespace {

Unexpected<Failure> failedWith(int error) { return failed(std::strerror(error)); }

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
Result<void> writeAndClose(std::FILE* stream, std::span<const std::byte> bytes,
                           Durability durability, std::optional<mode_t> mode = std::nullopt) {
  int error = 0;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) {
    error = errno;
  }
  if (error == 0 && std::fflush(stream) != 0) error = errno;
  if (error == 0 && durability == Durability::Synced && ::fsync(::fileno(stream)) != 0) {
    error = errno;
  }
  if (error == 0 && mode && ::fchmod(::fileno(stream), *mode) != 0) error = errno;
  if (std::fclose(stream) != 0 && error == 0) error = errno;
  if (error != 0) return failedWith(error);
  return {};
}

// The whole content of the file, or none when it cannot be read.
std::optional<std::string> contentOf(const std::string& path) {
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  if (stream == nullptr) return std::nullopt;
  std::string content;
  char chunk[4096];
  for (std::size_t count; (count = std::fread(chunk, 1, sizeof chunk, stream)) > 0;) {
    content.append(chunk, count);
  }
  const bool whole = std::ferror(stream) == 0;
  std::fclose(stream);
  if (!whole) return std::nullopt;
  return content;
}

// Writes the file where it is, for a folder that takes no new file. A write
// that fails part-way would leave the file cut short, so its old content is
// put back then.
Result<void> writeInPlace(const std::string& target, std::span<const std::byte> bytes,
                          Durability durability) {
  const std::optional<std::string> old = contentOf(target);
  std::FILE* stream = std::fopen(target.c_str(), "w");
  if (stream == nullptr) return failedWith(errno);
  Result<void> written = writeAndClose(stream, bytes, durability);
  if (!written && old) {
    if (std::FILE* restore = std::fopen(target.c_str(), "w")) {
      (void)writeAndClose(restore, std::as_bytes(std::span(*old)), durability);
    }
  }
  return written;
}

mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The temporary file's name up to mkstemp's six characters: ".NAME.".
std::string temporaryPrefix(const std::string& target) {
  // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about "." + std::string&&.
  std::string prefix(".");
  prefix.append(target, target.rfind('/') + 1).append(".");
  return prefix;
}

bool isTemporaryName(const std::string& name, const std::string& prefix) {
  constexpr std::size_t kRandomCharacters = 6;
  if (name.size() != prefix.size() + kRandomCharacters || name.compare(0, prefix.size(), prefix))
    return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    if (std::isalnum(static_cast<unsigned char>(name[i])) == 0) return false;
  }
  return true;
}

}  // namespace

Result<void> writeFileAtomically(const std::string& path, std::span<const std::byte> bytes,
                                 Durability durability) {
  const std::string target = followLinks(path);
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return failedWith(EISDIR);
  // Renaming over a file that may not be written would get round its
  // permissions: refuse as opening it for writing would.
  if (exists && ::access(target.c_str(), W_OK) != 0) return failedWith(errno);

  std::string temporary = folderOf(target) + "/" + temporaryPrefix(target) + "XXXXXX";
  const int descriptor = ::mkstemp(temporary.data());
  if (descriptor < 0) {
    if (errno != EACCES && errno != EPERM) return failedWith(errno);
    // The folder takes no new file, but the file itself may be writable.
    return writeInPlace(target, bytes, durability);
  }
  Result<void> written;
  if (std::FILE* stream = ::fdopen(descriptor, "w"); stream == nullptr) {
    written = failedWith(errno);
    ::close(descriptor);
  } else {
    written =
        writeAndClose(stream, bytes, durability, exists ? existing.st_mode & 07777 : newFileMode());
  }
  if (written && ::rename(temporary.c_str(), target.c_str()) != 0) written = failedWith(errno);
  if (!written) ::unlink(temporary.c_str());
  return written;
}

int removeLeftoverTemporaries(const std::string& path, std::time_t before) {
  const std::string target = followLinks(path);
  const std::string folder = folderOf(target);
  const std::string prefix = temporaryPrefix(target);
  DIR* entries = ::opendir(folder.c_str());
  if (entries == nullptr) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(entries)) {
    if (!isTemporaryName(entry->d_name, prefix)) continue;
    const std::string leftover = folder + "/" + entry->d_name;
    struct stat status {};
    if (::lstat(leftover.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != ::geteuid() || status.st_mtime >= before) {
      continue;
    }
    if (::unlink(leftover.c_str()) == 0) ++removed;
  }
  ::closedir(entries);
  return removed;
}

}  // namespace tambrel
