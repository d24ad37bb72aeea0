#include "compile/StreamDecoding.hpp"

#include <QStringDecoder>

namespace tambrel {
namespace {

// Decodes all of the bytes in one go, so that an incomplete last sequence is
// an error rather than state kept for more bytes; a leading byte-order mark
// is kept, as the script wrote it.
std::optional<QString> strictlyDecoded(QStringDecoder decoder, const QByteArray& bytes) {
  if (!decoder.isValid()) return std::nullopt;
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

constexpr QStringConverter::Flags kStrict =
    QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

}  // namespace

std::optional<QString> decodedOutputText(const QByteArray& bytes) {
  if (auto text = strictlyDecoded(QStringDecoder(QStringConverter::Utf8, kStrict), bytes))
    return text;
  // Qt reaches Shift JIS through ICU, whose table for this name is the
  // Windows superset (NEC and IBM extensions) and reports every bad sequence.
  return strictlyDecoded(QStringDecoder("windows-31j", kStrict), bytes);
}

QString decodedErrorText(const QByteArray& bytes) {
  const qsizetype zero = bytes.indexOf('\0');
  return QString::fromUtf8(zero < 0 ? bytes : bytes.first(zero));
}

}  // namespace tambrel
