// Any bytes as what a compile script wrote, on either stream: the output is
// text in one of its two encodings or none, the error text is what comes
// before the first zero byte, and neither decoding crashes, hangs or leaks.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "compile/StreamDecoding.hpp"

namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  if (const auto output = tambrel::decodedOutputText(bytes)) {
    // A strict decoding never makes up a character or drops one: each of
    // them takes one to four bytes in either encoding.
    require(output->isEmpty() == bytes.isEmpty());
    require(output->size() <= bytes.size());
    require(output->size() * 4 >= bytes.size());
  }

  const QString error = tambrel::decodedErrorText(bytes);
  const qsizetype zero = bytes.indexOf('\0');
  const QByteArray beforeZero = zero < 0 ? bytes : bytes.first(zero);
  require(!error.contains(QChar(u'\0')));
  require(error.isEmpty() == beforeZero.isEmpty());
  // Valid UTF-8 comes through unchanged.
  if (QString::fromUtf8(beforeZero).toUtf8() == beforeZero) require(error.toUtf8() == beforeZero);
  return 0;
}
