#pragma once

#include <cstddef>
#include <string_view>

namespace tambrel::mml {

bool isValidUtf8(std::string_view text);

// The byte length of the UTF-8 character that starts with this byte (1 for a
// byte that cannot start one, so that a scan always moves on).
// Inline: the lexer asks it of every character.
inline std::size_t utf8CharLength(unsigned char lead) {
  if (lead < 0xC2) return 1;
  if (lead >= 0xF0) return lead <= 0xF4 ? 4 : 1;
  return lead >= 0xE0 ? 3 : 2;
}

// The longest prefix of at most maxBytes bytes that ends on a character boundary.
std::string_view cutAtCharBoundary(std::string_view text, std::size_t maxBytes);

}  // namespace tambrel::mml
