#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <optional>

#include "document/StrictCodecs.hpp"

namespace tambrel {

// The job's standard output as text: UTF-8 when the bytes are valid UTF-8,
// else Shift JIS (the Windows superset) when they are valid there, else none.
// Both are strict: any invalid or incomplete sequence, the last bytes
// included, rejects the encoding.
std::optional<QString> decodedOutputText(const QByteArray& bytes);

// An output valid in neither encoding as it is shown after the failure text:
// UTF-8, with U+FFFD in place of each invalid sequence.
QString replacedOutputText(const QByteArray& bytes);

// The job's standard error as text: the bytes up to the first zero byte, as
// UTF-8, with U+FFFD in place of each invalid sequence.
QString decodedErrorText(const QByteArray& bytes);

// A stream's text as its bytes arrive, in pieces of any size: UTF-8, with
// U+FFFD for what is not, a character cut between two pieces held back
// until the rest of it comes. While the bytes are valid UTF-8 the pieces'
// texts together are exactly the text of all the bytes decoded at once.
class ArrivingText {
 public:
  // The text that these bytes, after the ones before, complete.
  QString decoded(QByteArrayView bytes);
  // The text of what is still held back, once the stream has ended: an
  // incomplete last character, which makes the stream invalid.
  QString finished();
  // Whether every byte so far has been valid UTF-8.
  bool isValid() const { return !decoder_.hasError(); }

 private:
  // Strict in what it reports, and still gives U+FFFD for what it rejects.
  QStringDecoder decoder_ = document::strictUtf8Decoder();
  QByteArray heldBack_;
};

}  // namespace tambrel
