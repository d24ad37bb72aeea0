/*
 * Decodes the bytes of a source file into UTF-8 lines, dropping a byte order mark and trying UTF-8
 * before Shift JIS. Text that is neither yields an error and a source without lines.
 */
#include "tambrel/mml/source_text.hpp"

#include <optional>

#include "tambrel/mml/shift_jis.hpp"
#include "tambrel/mml/utf8.hpp"

namespace tambrel::mml {
namespace {

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    std::string_view line =
        text.substr(start, end == std::string_view::npos ? text.npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (end == std::string_view::npos) {
      // A final line break starts no further line: "a\nb\n" gives two lines. Empty lines in
      // between are kept, so that line numbers match the file.
      if (!line.empty()) lines.emplace_back(line);
      break;
    }
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::string_view SourceText::line(int number) const {
  // Lines count from 1, and a number outside the text gives an empty view. The view points into
  // this object and must not outlive it.
  if (number < 1 || static_cast<std::size_t>(number) > lines.size()) return {};
  return lines[static_cast<std::size_t>(number) - 1];
}

SourceText decodeSource(std::string_view bytes, std::string fileName, Diagnostics& diagnostics) {
  SourceText source{std::move(fileName), {}};
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  // UTF-8 goes first because its rules are stricter: many UTF-8 texts would also pass as Shift JIS
  // and come out garbled. Plain ASCII passes here unchanged.
  if (isValidUtf8(bytes)) {
    source.lines = splitLines(bytes);
  } else if (const std::optional<std::string> converted = shiftJisToUtf8(bytes)) {
    source.lines = splitLines(*converted);
  } else {
    diagnostics.error({}, "the file is neither utf-8 nor shift jis text");
  }
  return source;
}

}  // namespace tambrel::mml
