#pragma once

#include <QString>

#include "document/SourceEncoding.hpp"
#include "tambrel/common/result.hpp"

namespace tambrel::document {

// The transfers between a source file and the text shown for it. It
// remembers the encoding of the text: that of the file it was read from or
// last written to, UTF-8 for new text, so that a save writes what was read.
class SourceFile {
 public:
  // The whole file as text, read in chunks of at most 255 bytes and decoded
  // at once, so that no character is cut between two chunks. Fails with the
  // system's reason when the file does not open.
  Result<QString> read(const QString& path);

  // Replaces the file's content with text, atomically, in the remembered
  // encoding (UTF-8 when that cannot hold the text). Fails with the system's
  // reason, the file unchanged.
  Result<void> write(const QString& path, const QString& text);

  // The text is new: it is saved as UTF-8.
  void startNewText() { encoding_ = SourceEncoding::Utf8; }

  SourceEncoding encoding() const { return encoding_; }

 private:
  SourceEncoding encoding_ = SourceEncoding::Utf8;
};

// The source file's name when the user has given none: bare for a save with
// no source path, in the home directory for New.
inline const QString defaultFileName = QStringLiteral("newsong.mml");

}  // namespace tambrel::document
