#include "compile/StreamDecoding.hpp"

namespace tambrel {
namespace {

// How many of the last bytes begin a UTF-8 character that they do not
// complete; 0 when they end a character (or are not UTF-8 at all).
qsizetype incompleteTail(QByteArrayView bytes) {
  constexpr qsizetype kLongest = 4;
  for (qsizetype taken = 1; taken < kLongest && taken <= bytes.size(); ++taken) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - taken]);
    if ((byte & 0xc0) == 0x80) continue;  // a continuation byte: its lead lies further back
    const qsizetype length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 1;
    return length > taken ? taken : 0;
  }
  return 0;
}

}  // namespace

std::optional<QString> decodedOutputText(const QByteArray& bytes) {
  if (auto text = document::strictlyDecoded(document::strictUtf8Decoder(), bytes)) return text;
  return document::strictlyDecoded(document::strictShiftJisDecoder(), bytes);
}

QString replacedOutputText(const QByteArray& bytes) { return QString::fromUtf8(bytes); }

QString decodedErrorText(const QByteArray& bytes) {
  const qsizetype zero = bytes.indexOf('\0');
  return QString::fromUtf8(zero < 0 ? bytes : bytes.first(zero));
}

QString ArrivingText::decoded(QByteArrayView bytes) {
  if (!heldBack_.isEmpty()) {
    heldBack_.append(bytes);
    const QByteArray joined = std::exchange(heldBack_, {});
    return decoded(joined);
  }
  const qsizetype complete = bytes.size() - incompleteTail(bytes);
  heldBack_ = bytes.sliced(complete).toByteArray();
  return decoder_.decode(bytes.first(complete));
}

QString ArrivingText::finished() { return decoder_.decode(std::exchange(heldBack_, {})); }

}  // namespace tambrel
