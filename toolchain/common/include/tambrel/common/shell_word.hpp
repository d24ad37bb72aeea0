#pragma once

#include <string>
#include <string_view>

namespace tambrel {

// The text as exactly one word of a /bin/sh command line, whatever it holds:
// in single quotes, each ' inside written as '\'' (close, an escaped quote,
// open again), since nothing else is special between single quotes.
std::string shellWord(std::string_view text);

}  // namespace tambrel
