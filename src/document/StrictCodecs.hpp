#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <optional>

namespace tambrel::document {

// Converters that report every invalid or incomplete sequence, the last
// bytes included, and keep a leading byte-order mark as text, as it was
// written.
QStringDecoder strictUtf8Decoder();
QStringEncoder strictUtf8Encoder();
// Windows' Shift JIS, the one that Japanese MML files and tools write. Qt
// reaches it through ICU, whose table for this name is the Windows superset
// (NEC and IBM extensions) and which rejects bad leads, bad trails and an
// incomplete last sequence.
QStringDecoder strictShiftJisDecoder();
QStringEncoder strictShiftJisEncoder();

// All of the bytes decoded in one go, or none when the decoder is not
// available or meets an invalid sequence.
std::optional<QString> strictlyDecoded(QStringDecoder decoder, const QByteArray& bytes);

}  // namespace tambrel::document
