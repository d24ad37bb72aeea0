#pragma once

#include <cstddef>
#include <string>

namespace tambrel::bench {

// An MML song of about bytes bytes, in UTF-8: directives, envelope
// definitions, then channel lines with notes, lengths, commands and loops,
// and now and then a comment in Japanese as real scores have.
std::string mmlSong(std::size_t bytes);

// Compile output of exactly bytes bytes: ASCII diagnostic lines of 80 bytes,
// each ending in a newline.
std::string compileOutput(std::size_t bytes);

}  // namespace tambrel::bench
