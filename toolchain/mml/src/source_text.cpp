/*
 * Turns a file's raw bytes into UTF-8 text with an index of its lines. decodeSource() settles the
 * encoding, then setText() stores the text and records each line as an offset and size, without
 * its line ending.
 */
#include "tambrel/mml/source_text.hpp"

#include <optional>

#include "tambrel/mml/shift_jis.hpp"
#include "tambrel/mml/utf8.hpp"

namespace tambrel::mml {

void SourceText::setText(std::string text) {
  text_ = std::move(text);
  lines_.clear();
  const std::string_view all(text_);
  std::size_t start = 0;
  while (start <= all.size()) {
    const std::size_t end = all.find('\n', start);
    std::size_t size = (end == std::string_view::npos ? all.size() : end) - start;
    if (size > 0 && all[start + size - 1] == '\r') --size;
    if (end == std::string_view::npos) {
      // Text after the last newline counts as a line only when not empty: "a\n" has one line,
      // "a\n\n" two.
      if (size > 0)
        lines_.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(size)});
      break;
    }
    lines_.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(size)});
    start = end + 1;
  }
}

SourceText decodeSource(std::string bytes, std::string fileName, Diagnostics& diagnostics) {
  SourceText source(std::move(fileName));
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (bytes.starts_with(kByteOrderMark)) bytes.erase(0, kByteOrderMark.size());
  // UTF-8 is tried first, so bytes valid in both encodings are never converted; when both fail,
  // the source returned keeps its name but gets no text.
  if (isValidUtf8(bytes)) {
    source.setText(std::move(bytes));
  } else if (std::optional<std::string> converted = shiftJisToUtf8(bytes)) {
    source.setText(std::move(*converted));
  } else {
    diagnostics.error({}, "the file is neither utf-8 nor shift jis text");
  }
  return source;
}

}  // namespace tambrel::mml
