#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tambrel {

// The job's standard output as text: UTF-8 when the bytes are valid UTF-8,
// else Shift JIS (the Windows superset) when they are valid there, else none.
// Both are strict: any invalid or incomplete sequence, the last bytes
// included, rejects the encoding.
std::optional<QString> decodedOutputText(const QByteArray& bytes);

// The job's standard error as text: the bytes up to the first zero byte, as
// UTF-8, with U+FFFD in place of each invalid sequence.
QString decodedErrorText(const QByteArray& bytes);

}  // namespace tambrel
