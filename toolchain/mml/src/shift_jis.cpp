/*
 * Converts Shift JIS text, read as Windows code page 932, to UTF-8 in a single iconv call; it
 * gives nothing when the converter cannot be opened or the input does not convert whole.
 */
#include "tambrel/mml/shift_jis.hpp"

#include <iconv.h>

#include <memory>
#include <type_traits>

namespace tambrel::mml {
namespace {

struct IconvCloser {
  void operator()(iconv_t descriptor) const { iconv_close(descriptor); }
};
using IconvHandle = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

IconvHandle openConverter() {
  iconv_t descriptor = iconv_open("UTF-8", "CP932");
  // iconv_open reports failure as -1, not null; mapping it to null keeps the closer from being run
  // on it.
  if (descriptor == reinterpret_cast<iconv_t>(-1)) return nullptr;
  return IconvHandle(descriptor);
}

}  // namespace

std::optional<std::string> shiftJisToUtf8(std::string_view bytes) {
  const IconvHandle converter = openConverter();
  if (!converter) return std::nullopt;
  // A Shift JIS character of one or two bytes becomes at most three in UTF-8.
  std::string output(bytes.size() * 3 + 4, '\0');
  // iconv wants a non-const pointer but does not write to the input.
  auto* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* out = output.data();
  std::size_t outLeft = output.size();
  if (iconv(converter.get(), &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) ||
      inLeft != 0) {
    return std::nullopt;
  }
  // outLeft is the room not used: two bytes of input get 10 bytes of room, and if 3 are written, 7
  // are left and the text is cut to 3.
  output.resize(output.size() - outLeft);
  return output;
}

}  // namespace tambrel::mml
