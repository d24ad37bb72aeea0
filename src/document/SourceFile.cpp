#include "document/SourceFile.hpp"

#include <QByteArray>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>

#include "tambrel/common/atomic_write.hpp"

namespace tambrel::document {
namespace {

// Reads the rest of the stream in chunks of at most 255 bytes, each ending
// after a newline when one comes first. NUL bytes are content too: the buffer
// is first filled with newlines, which a chunk holds only at its end, so the
// last NUL in it is the one that fgets put after the chunk.
QByteArray readChunks(std::FILE* stream) {
  QByteArray content;
  char chunk[256];
  for (;;) {
    std::memset(chunk, '\n', sizeof chunk);
    if (std::fgets(chunk, sizeof chunk, stream) == nullptr) break;
    const void* end = ::memrchr(chunk, '\0', sizeof chunk);
    content.append(chunk, static_cast<const char*>(end) - chunk);
  }
  return content;
}

}  // namespace

Result<QString> SourceFile::read(const QString& path) {
  std::FILE* stream = std::fopen(path.toUtf8().constData(), "r");
  if (stream == nullptr) return failed(std::strerror(errno));
  DecodedText decoded = decodeSource(readChunks(stream));
  std::fclose(stream);
  encoding_ = decoded.encoding;
  return std::move(decoded.text);
}

Result<void> SourceFile::write(const QString& path, const QString& text) {
  const EncodedText encoded = encodeSource(text, encoding_);
  // Synced: a song must survive a power failure right after its save.
  Result<void> written =
      writeFileAtomically(path.toStdString(),
                          std::as_bytes(std::span(encoded.bytes.constData(),
                                                  static_cast<std::size_t>(encoded.bytes.size()))),
                          Durability::Synced);
  if (written) encoding_ = encoded.encoding;
  return written;
}

}  // namespace tambrel::document
