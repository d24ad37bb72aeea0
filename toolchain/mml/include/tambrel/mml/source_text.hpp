#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tambrel/mml/diagnostic.hpp"

namespace tambrel::mml {

// A source file as lines of UTF-8 text, without their line ends.
struct SourceText {
  std::string fileName;
  std::vector<std::string> lines;

  // The line numbered from 1, or an empty view when there is none.
  std::string_view line(int number) const;
};

// Reads the bytes as UTF-8, or, when they are not valid UTF-8 but are valid
// Shift JIS, as Shift JIS. Text that is neither is an error.
SourceText decodeSource(std::string_view bytes, std::string fileName, Diagnostics& diagnostics);

}  // namespace tambrel::mml
