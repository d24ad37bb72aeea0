// The source path and the two transfers between the source file and the editor.
#include <QByteArray>
#include <cstdio>
#include <cstring>

#include "app/SharedState.hpp"
#include "app/TambrelCtrl.hpp"
#include "document/AtomicWrite.hpp"
#include "document/SourceEncoding.hpp"
#include "platform/Panels.hpp"
#include "platform/Paths.hpp"

namespace tambrel {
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

void showSaveFailure(const QString& path, const QString& reason) {
  const QString message =
      QStringLiteral("Could not save \"%1\": %2").arg(platform::lastPathComponent(path), reason);
  platform::Alert::alertWithMessageText(message, QStringLiteral("OK"), QString(), QString(), path)
      .runModal();
}

}  // namespace

void TambrelCtrl::dispFilename(const std::optional<QString>& path) {
  if (!path) return;
  state::name_file = *path;
  file.setStringValue(platform::lastPathComponent(*path));
  readTextFromFile();
}

void TambrelCtrl::readTextFromFile() {
  if (!state::name_file) return;
  std::FILE* stream = std::fopen(state::name_file->toUtf8().constData(), "r");
  if (stream == nullptr) return;
  state::save_cnt = -1;
  mainWin.setDocumentEdited(false);
  platform::TextStorage storage = editText.textStorage();
  storage.setString(QString());
  // Decoded whole, so that no character is cut between two chunks, and shown at once.
  const document::DecodedText decoded = document::decodeSource(readChunks(stream));
  document::source_encoding = decoded.encoding;
  storage.appendString(decoded.text);
  std::fclose(stream);
  state::save_cnt = 0;
}

bool TambrelCtrl::saveTextToFile() {
  if (!state::name_file) return false;
  const QString path = *state::name_file;
  const document::EncodedText encoded =
      document::encodeSource(editText.textStorage().string(), document::source_encoding);
  if (const std::optional<QString> failure = document::writeFileAtomically(path, encoded.bytes)) {
    showSaveFailure(path, *failure);
    return false;
  }
  document::source_encoding = encoded.encoding;
  mainWin.setDocumentEdited(false);
  state::save_cnt = 0;
  return true;
}

}  // namespace tambrel
