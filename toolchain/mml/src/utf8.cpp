/*
 * Checks that bytes are well-formed UTF-8 and shortens text without splitting a character.
 */
#include "tambrel/mml/utf8.hpp"

namespace tambrel::mml {

bool isValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = utf8CharLength(lead);
    if (length == 1 || i + length > text.size()) return false;
    // Keeps the lead byte's payload bits; each later byte adds six: E3 81 82 gives 3, then C1,
    // then 3042 in hex.
    char32_t code = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (overlong || surrogate || code > 0x10FFFF) return false;
    i += length;
  }
  return true;
}

std::string_view cutAtCharBoundary(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // text[end] is the first byte dropped; while it continues a character, the cut moves back. Two
  // three-byte characters cut at 4 keep 3 bytes.
  std::size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace tambrel::mml
