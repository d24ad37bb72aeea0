#pragma once

#include <cstdint>
#include <string_view>

#include "tambrel/mml/diagnostic.hpp"

namespace tambrel::mml {

enum class TokenKind : std::uint8_t {
  Directive,       // `#WORD` at the start of a line; text holds WORD
  DirectiveText,   // what follows a directive on its line, trimmed; always there, maybe empty
  ChannelLetters,  // the upper-case letters that start a channel line
  Definition,      // a definition's head, such as `@v`, at the start of a line
  Number,          // decimal digits; value saturates far beyond every range
  String,          // "text" without the quotes
  Symbol,          // any other single character, in text
  EndOfLine,
};

// The texts point into the source's lines, which outlive the tokens. Kept
// small: a song has about one token for every two bytes of its text.
struct Token {
  std::string_view text;
  std::int32_t value = 0;
  Location location;
  TokenKind kind = TokenKind::EndOfLine;
};

}  // namespace tambrel::mml
