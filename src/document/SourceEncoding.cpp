#include "document/SourceEncoding.hpp"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <optional>

namespace tambrel::document {

namespace {

// Windows' Shift JIS, the one that Japanese MML files are written in.
constexpr const char* shiftJisName = "windows-31j";

constexpr auto exactly =
    QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

std::optional<QByteArray> encodeExactly(QStringEncoder encoder, QStringDecoder decoder,
                                        const QString& text) {
  if (!encoder.isValid() || !decoder.isValid()) return std::nullopt;
  QByteArray bytes = encoder.encode(text);
  if (encoder.hasError()) return std::nullopt;
  // Some characters have a one-way mapping: they encode without error but read back as another.
  const QString back = decoder.decode(bytes);
  if (decoder.hasError() || back != text) return std::nullopt;
  return bytes;
}

std::optional<QString> decodeExactly(QStringDecoder decoder, QStringEncoder encoder,
                                     const QByteArray& bytes) {
  if (!encoder.isValid() || !decoder.isValid()) return std::nullopt;
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  // Two byte sequences may decode to one character; only one comes back.
  const QByteArray back = encoder.encode(text);
  if (encoder.hasError() || back != bytes) return std::nullopt;
  return text;
}

QStringEncoder utf8Encoder() { return QStringEncoder(QStringConverter::Utf8, exactly); }
QStringDecoder utf8Decoder() { return QStringDecoder(QStringConverter::Utf8, exactly); }
QStringEncoder shiftJisEncoder() { return QStringEncoder(shiftJisName, exactly); }
QStringDecoder shiftJisDecoder() { return QStringDecoder(shiftJisName, exactly); }

}  // namespace

DecodedText decodeSource(const QByteArray& bytes) {
  if (auto text = decodeExactly(utf8Decoder(), utf8Encoder(), bytes)) {
    return {*text, SourceEncoding::Utf8};
  }
  if (auto text = decodeExactly(shiftJisDecoder(), shiftJisEncoder(), bytes)) {
    return {*text, SourceEncoding::ShiftJis};
  }
  return {QString::fromLatin1(bytes), SourceEncoding::Latin1};
}

EncodedText encodeSource(const QString& text, SourceEncoding encoding) {
  switch (encoding) {
    case SourceEncoding::Utf8:
      break;
    case SourceEncoding::ShiftJis:
      if (auto bytes = encodeExactly(shiftJisEncoder(), shiftJisDecoder(), text)) {
        return {*bytes, SourceEncoding::ShiftJis};
      }
      break;
    case SourceEncoding::Latin1:
      if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xff; })) {
        return {text.toLatin1(), SourceEncoding::Latin1};
      }
      break;
  }
  return {text.toUtf8(), SourceEncoding::Utf8};
}

}  // namespace tambrel::document
