#pragma once

#include <memory>
#include <vector>

#include "tambrel/mml/diagnostic.hpp"
#include "tambrel/mml/source_text.hpp"
#include "tambrel/mml/token.hpp"

namespace tambrel::mml {

// Splits the text into tokens a line at a time, leaving comments and blanks
// out; every line, even an empty one, ends with an EndOfLine token. The
// parser takes them line by line, so that a long song's tokens are never
// all held at once.
class Lexer {
 public:
  Lexer(const SourceText& source, Diagnostics& diagnostics);
  ~Lexer();
  Lexer(const Lexer&) = delete;
  Lexer& operator=(const Lexer&) = delete;

  // Appends the next line's tokens; false once every line has been read.
  bool nextLine(std::vector<Token>& tokens);

 private:
  class Scanner;
  std::unique_ptr<Scanner> scanner_;
};

}  // namespace tambrel::mml
