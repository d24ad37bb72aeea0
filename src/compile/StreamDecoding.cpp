#include "compile/StreamDecoding.hpp"

#include "document/StrictCodecs.hpp"

namespace tambrel {

std::optional<QString> decodedOutputText(const QByteArray& bytes) {
  if (auto text = document::strictlyDecoded(document::strictUtf8Decoder(), bytes)) return text;
  return document::strictlyDecoded(document::strictShiftJisDecoder(), bytes);
}

QString decodedErrorText(const QByteArray& bytes) {
  const qsizetype zero = bytes.indexOf('\0');
  return QString::fromUtf8(zero < 0 ? bytes : bytes.first(zero));
}

}  // namespace tambrel
