#pragma once

#include <QString>
#include <ctime>
#include <optional>
#include <set>
#include <string>

#include "document/SourceEncoding.hpp"
#include "platform/TextView.hpp"
#include "tambrel/common/result.hpp"

namespace tambrel::document {

// Why a source file could not be read: the system's reason, and whether the
// file is there at all (a missing file is no news: New names one).
struct ReadFailure {
  std::string reason;
  bool fileExists = false;
};

// The transfers between a source file and the text shown for it. It
// remembers the encoding of the text: that of the file it was read from or
// last written to, UTF-8 for new text, so that a save writes what was read.
// It also remembers a file whose content the text is not, though the text
// goes by its name (after New, or a read that failed), so that the file is
// not written over without the user's word.
class SourceFile {
 public:
  // The whole file as text, read in chunks of at most 255 bytes and decoded
  // at once, so that no character is cut between two chunks. Only a regular
  // file is read: a folder, a FIFO or a device fails, without blocking.
  Result<QString, ReadFailure> read(const QString& path);

  // Replaces the file's content with text, atomically, in the remembered
  // encoding (UTF-8 when that cannot hold the text). Fails with the system's
  // reason, the file unchanged. The first write done to a file removes what
  // writes of it killed before this program started left beside it.
  Result<void> write(const QString& path, const QString& text);
  // The same for the text a view holds; as UTF-8 it is encoded straight from
  // the view's raw text, without first making it one string with line ends.
  Result<void> write(const QString& path, const platform::TextStorage& text);

  // The text is new, going by path: it is saved as UTF-8, and a file already
  // at path is not its content.
  void startNewText(const QString& path);

  // Whether a write to path would replace a file whose content the text is
  // not (see above).
  bool wouldReplaceOtherContent(const QString& path) const;
  // The user has agreed that the file at path be replaced.
  void allowReplacing(const QString& path);

  SourceEncoding encoding() const { return encoding_; }

 private:
  Result<void> writeEncoded(const QString& path, const EncodedText& encoded);

  SourceEncoding encoding_ = SourceEncoding::Utf8;
  std::optional<QString> otherContent_;
  // Made with the program's controller: temporary files older than this are
  // no write of this program's.
  std::time_t started_ = std::time(nullptr);
  // The files beside which those have been removed.
  std::set<std::string> swept_;
};

// The source file's name when the user has given none: bare for a save with
// no source path, in the home directory for New.
inline const QString defaultFileName = QStringLiteral("newsong.mml");

// The extension of source files, without the dot.
inline const QString kSourceFileType = QStringLiteral("mml");

}  // namespace tambrel::document
