#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tambrel/mml/diagnostic.hpp"

namespace tambrel::mml {

// A source file as lines of UTF-8 text, without their line ends: the text
// held once, each line a stretch of it, so that reading a file makes no
// string for every line.
class SourceText {
 public:
  SourceText() = default;
  explicit SourceText(std::string fileName) : fileName_(std::move(fileName)) {}

  // Takes the lines of `text`, which ends them with "\n" or "\r\n"; a last
  // line without an end counts only when it is not empty.
  void setText(std::string text);

  const std::string& fileName() const { return fileName_; }
  std::size_t lineCount() const { return lines_.size(); }
  // The line numbered from 1, or an empty view when there is none.
  std::string_view line(int number) const {
    if (number < 1 || static_cast<std::size_t>(number) > lines_.size()) return {};
    const Line& found = lines_[static_cast<std::size_t>(number) - 1];
    return std::string_view(text_).substr(found.start, found.size);
  }

 private:
  struct Line {
    std::uint32_t start = 0;
    std::uint32_t size = 0;
  };
  std::string fileName_;
  std::string text_;
  std::vector<Line> lines_;
};

// Reads the bytes as UTF-8, or, when they are not valid UTF-8 but are valid
// Shift JIS, as Shift JIS. Text that is neither is an error. UTF-8 bytes
// become the text as they are, so that a long song is not held twice.
SourceText decodeSource(std::string bytes, std::string fileName, Diagnostics& diagnostics);

}  // namespace tambrel::mml
