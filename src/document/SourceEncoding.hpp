#pragma once

#include <QByteArray>
#include <QString>

namespace tambrel::document {

// The character encodings that a source file is read and written in.
enum class SourceEncoding { Utf8, ShiftJis, Latin1 };

struct DecodedText {
  QString text;
  SourceEncoding encoding = SourceEncoding::Utf8;
};

struct EncodedText {
  QByteArray bytes;
  SourceEncoding encoding = SourceEncoding::Utf8;
};

// Decodes a whole file: as UTF-8 when it is valid UTF-8, otherwise as Shift JIS
// (the Windows superset) when it is valid there, otherwise byte for byte as
// Latin-1. Each is taken only when encoding the text back gives the same
// bytes, so that saving unchanged text rewrites the file unchanged.
DecodedText decodeSource(const QByteArray& bytes);

// Encodes text in the given encoding, or as UTF-8 when that encoding cannot
// hold the text exactly.
EncodedText encodeSource(const QString& text, SourceEncoding encoding);

}  // namespace tambrel::document
