#pragma once

#include <vector>

#include "tambrel/mml/diagnostic.hpp"
#include "tambrel/mml/source_text.hpp"
#include "tambrel/mml/token.hpp"

namespace tambrel::mml {

// Splits the text into tokens, leaving comments and blanks out; every line,
// even an empty one, ends with an EndOfLine token.
std::vector<Token> tokenize(const SourceText& source, Diagnostics& diagnostics);

}  // namespace tambrel::mml
