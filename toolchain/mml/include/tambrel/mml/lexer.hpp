#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "tambrel/mml/diagnostic.hpp"
#include "tambrel/mml/include_file.hpp"
#include "tambrel/mml/source_map.hpp"
#include "tambrel/mml/token.hpp"

namespace tambrel::mml {

// Splits the text into tokens a line at a time, leaving comments and blanks
// out; every line, even an empty one, ends with an EndOfLine token. The
// parser takes them line by line, so that a long song's tokens are never
// all held at once. An `#INCLUDE` line's file is read next, line by line, as
// if it stood there; every line read is numbered in the source map.
class Lexer {
 public:
  // Reads the map's first file, the song, which stands in songDirectory.
  Lexer(SourceMap& sources, std::filesystem::path songDirectory, IncludeSearch search,
        Diagnostics& diagnostics);
  ~Lexer();
  Lexer(const Lexer&) = delete;
  Lexer& operator=(const Lexer&) = delete;

  // Appends the next line's tokens; false once every line has been read.
  bool nextLine(std::vector<Token>& tokens);

  SourceMap& sources();

 private:
  class Scanner;
  std::unique_ptr<Scanner> scanner_;
};

}  // namespace tambrel::mml
