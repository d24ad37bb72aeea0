/*
 * Builds UTF-8 and Shift JIS converters from one set of flags and decodes whole byte arrays with
 * them.
 */
#include "document/StrictCodecs.hpp"

namespace tambrel::document {
namespace {

constexpr const char* kShiftJisName = "windows-31j";

// Stateless makes a sequence cut off at the end an error instead of bytes held back for a next
// call.
constexpr auto kStrict =
    QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

}  // namespace

QStringDecoder strictUtf8Decoder() { return QStringDecoder(QStringConverter::Utf8, kStrict); }
QStringEncoder strictUtf8Encoder() { return QStringEncoder(QStringConverter::Utf8, kStrict); }
QStringDecoder strictShiftJisDecoder() { return QStringDecoder(kShiftJisName, kStrict); }
QStringEncoder strictShiftJisEncoder() { return QStringEncoder(kShiftJisName, kStrict); }

std::optional<QString> strictlyDecoded(QStringDecoder decoder, const QByteArray& bytes) {
  if (!decoder.isValid()) return std::nullopt;
  // decode() converts lazily, so the QString type here runs the conversion before hasError() is
  // asked.
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

}  // namespace tambrel::document
