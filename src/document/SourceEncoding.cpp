/*
 * Finds an encoding that loses nothing, by converting and then undoing the conversion to compare.
 * Reading tries the strict encodings first and Latin-1 last, since that accepts any bytes. Writing
 * tries only the requested encoding before UTF-8, and the result names the one really used, which
 * may differ from the request.
 */
#include "document/SourceEncoding.hpp"

#include <algorithm>
#include <optional>

#include "document/StrictCodecs.hpp"

namespace tambrel::document {

namespace {

std::optional<QByteArray> encodeExactly(QStringEncoder encoder, QStringDecoder decoder,
                                        const QString& text) {
  // A coder that is not available counts as a failed conversion, so the caller moves on to UTF-8.
  if (!encoder.isValid() || !decoder.isValid()) return std::nullopt;
  QByteArray bytes = encoder.encode(text);
  if (encoder.hasError()) return std::nullopt;
  // Some characters have a one-way mapping: they encode without error but read back as another.
  const std::optional<QString> back = strictlyDecoded(std::move(decoder), bytes);
  if (back != text) return std::nullopt;
  return bytes;
}

std::optional<QString> decodeExactly(QStringDecoder decoder, QStringEncoder encoder,
                                     const QByteArray& bytes) {
  if (!encoder.isValid()) return std::nullopt;
  std::optional<QString> text = strictlyDecoded(std::move(decoder), bytes);
  if (!text) return std::nullopt;
  // Two byte sequences may decode to one character; only one comes back.
  const QByteArray back = encoder.encode(*text);
  if (encoder.hasError() || back != bytes) return std::nullopt;
  return text;
}

}  // namespace

DecodedText decodeSource(const QByteArray& bytes) {
  // Pure ASCII is valid UTF-8 too, so such a file is taken here and never reaches Shift JIS.
  if (auto text = decodeExactly(strictUtf8Decoder(), strictUtf8Encoder(), bytes)) {
    return {*text, SourceEncoding::Utf8};
  }
  if (auto text = decodeExactly(strictShiftJisDecoder(), strictShiftJisEncoder(), bytes)) {
    return {*text, SourceEncoding::ShiftJis};
  }
  return {QString::fromLatin1(bytes), SourceEncoding::Latin1};
}

EncodedText encodeSource(const QString& text, SourceEncoding encoding) {
  switch (encoding) {
    case SourceEncoding::Utf8:
      break;
    case SourceEncoding::ShiftJis:
      if (auto bytes = encodeExactly(strictShiftJisEncoder(), strictShiftJisDecoder(), text)) {
        return {*bytes, SourceEncoding::ShiftJis};
      }
      break;
    case SourceEncoding::Latin1:
      // Latin-1 holds just U+0000 to U+00FF: é (U+00E9) passes, while a single € (U+20AC) sends
      // the whole text to UTF-8.
      if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xff; })) {
        return {text.toLatin1(), SourceEncoding::Latin1};
      }
      break;
  }
  return {text.toUtf8(), SourceEncoding::Utf8};
}

}  // namespace tambrel::document
