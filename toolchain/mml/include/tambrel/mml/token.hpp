#pragma once

#include <cstdint>
#include <string>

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

struct Token {
  TokenKind kind = TokenKind::EndOfLine;
  std::string text;
  std::string argument;  // a directive's text, trimmed
  std::int64_t value = 0;
  Location location;
  Location argumentLocation;
};

}  // namespace tambrel::mml
