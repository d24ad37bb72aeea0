#pragma once

#include <cstdint>
#include <string_view>

#include "tambrel/mml/diagnostic.hpp"

namespace tambrel::mml {

enum class TokenKind {
  Directive,       // `#WORD` at the start of a line; text holds WORD, argument the rest
  ChannelLetters,  // the upper-case letters that start a channel line
  Definition,      // `@v` or `@DPCM` at the start of a line
  Number,          // decimal digits; value saturates far beyond every range
  String,          // "text" without the quotes
  Symbol,          // any other single character, in text
  EndOfLine,
};

// The texts point into the source's lines, which outlive the tokens.
struct Token {
  TokenKind kind = TokenKind::EndOfLine;
  std::string_view text;
  std::string_view argument;  // a directive's text, trimmed
  std::int64_t value = 0;
  Location location;
  Location argumentLocation;
};

}  // namespace tambrel::mml
