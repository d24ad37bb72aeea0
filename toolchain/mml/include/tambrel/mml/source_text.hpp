#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tambrel/mml/diagnostic.hpp"

namespace tambrel::mml {

// A source file as lines of UTF-8 text, without their line ends.
struct SourceText {
  std::string fileName;
  // The whole text, line ends and all, and where each line starts in it:
  // one buffer rather than a string a line, of which a long song has
  // hundreds of thousands.
  std::string text;
  std::vector<std::size_t> lineStarts;

  std::size_t lineCount() const { return lineStarts.size(); }
  // The line numbered from 1, or an empty view when there is none.
  std::string_view line(int number) const;
};

// Reads the bytes as UTF-8, or, when they are not valid UTF-8 but are valid
// Shift JIS, as Shift JIS. Text that is neither is an error.
SourceText decodeSource(std::string_view bytes, std::string fileName, Diagnostics& diagnostics);

}  // namespace tambrel::mml
