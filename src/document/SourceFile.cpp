#include "document/SourceFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>

#include "tambrel/common/atomic_write.hpp"

namespace tambrel::document {
namespace {

// Reads the rest of the stream into one buffer of the file's size, NUL
// bytes and all.
QByteArray readRest(std::FILE* stream, qsizetype size) {
  QByteArray content;
  content.reserve(size);
  char chunk[64 * 1024];
  for (std::size_t count; (count = std::fread(chunk, 1, sizeof chunk, stream)) > 0;)
    content.append(chunk, static_cast<qsizetype>(count));
  return content;
}

}  // namespace

Result<QString, ReadFailure> SourceFile::read(const QString& path) {
  const QByteArray name = path.toUtf8();
  // Without O_NONBLOCK a FIFO would wait for a writer for ever.
  const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    const int error = errno;
    if (error != ENOENT) otherContent_ = path;
    return Unexpected(ReadFailure{std::strerror(error), error != ENOENT});
  }
  struct stat kind {};
  if (::fstat(descriptor, &kind) != 0 || !S_ISREG(kind.st_mode)) {
    ::close(descriptor);
    otherContent_ = path;
    return Unexpected(ReadFailure{
        S_ISDIR(kind.st_mode) ? std::strerror(EISDIR) : std::string("Not a regular file"), true});
  }
  std::FILE* stream = ::fdopen(descriptor, "r");
  if (stream == nullptr) {
    const int error = errno;
    ::close(descriptor);
    otherContent_ = path;
    return Unexpected(ReadFailure{std::strerror(error), true});
  }
  DecodedText decoded = decodeSource(readRest(stream, static_cast<qsizetype>(kind.st_size)));
  std::fclose(stream);
  encoding_ = decoded.encoding;
  otherContent_.reset();
  return std::move(decoded.text);
}

Result<void> SourceFile::write(const QString& path, const QString& text) {
  return writeEncoded(path, encodeSource(text, encoding_));
}

Result<void> SourceFile::write(const QString& path, const platform::TextStorage& text) {
  // encodeSource takes UTF-8 text as it is; other encodings check the whole string.
  if (encoding_ == SourceEncoding::Utf8) {
    return writeEncoded(path, {text.utf8(), SourceEncoding::Utf8});
  }
  return write(path, text.string());
}

Result<void> SourceFile::writeEncoded(const QString& path, const EncodedText& encoded) {
  // Synced: a song must survive a power failure right after its save.
  Result<void> written =
      writeFileAtomically(path.toStdString(),
                          std::as_bytes(std::span(encoded.bytes.constData(),
                                                  static_cast<std::size_t>(encoded.bytes.size()))),
                          Durability::Synced);
  if (written) {
    encoding_ = encoded.encoding;
    otherContent_.reset();
    // Only what was there before the program started is removed, and nothing
    // made since is that old: one sweep beside each file is all there is to do.
    if (std::string file = path.toStdString(); !swept_.contains(file)) {
      removeLeftoverTemporaries(file, started_);
      swept_.insert(std::move(file));
    }
  }
  return written;
}

void SourceFile::startNewText(const QString& path) {
  encoding_ = SourceEncoding::Utf8;
  otherContent_ = path;
}

bool SourceFile::wouldReplaceOtherContent(const QString& path) const {
  struct stat existing {};
  return otherContent_ == path && ::stat(path.toUtf8().constData(), &existing) == 0;
}

void SourceFile::allowReplacing(const QString& path) {
  if (otherContent_ == path) otherContent_.reset();
}

}  // namespace tambrel::document
