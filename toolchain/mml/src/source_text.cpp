#include "tambrel/mml/source_text.hpp"

#include <algorithm>
#include <optional>

#include "tambrel/mml/shift_jis.hpp"
#include "tambrel/mml/utf8.hpp"

namespace tambrel::mml {
namespace {

// Where each line starts: after each '\n', and the rest after the last one
// when it holds more than a '\r'.
std::vector<std::size_t> lineStartsOf(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos && text.substr(start) == "\r") break;
    starts.push_back(start);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return starts;
}

}  // namespace

std::string_view SourceText::line(int number) const {
  if (number < 1 || static_cast<std::size_t>(number) > lineStarts.size()) return {};
  const auto index = static_cast<std::size_t>(number) - 1;
  const std::size_t start = lineStarts[index];
  // Up to the '\n' that ends it, or to the end of the text.
  const std::size_t end = index + 1 < lineStarts.size()
                              ? lineStarts[index + 1] - 1
                              : std::min(text.find('\n', start), text.size());
  std::string_view line = std::string_view(text).substr(start, end - start);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

SourceText decodeSource(std::string_view bytes, std::string fileName, Diagnostics& diagnostics) {
  SourceText source{std::move(fileName), {}, {}};
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  if (isValidUtf8(bytes)) {
    source.text = bytes;
  } else if (std::optional<std::string> converted = shiftJisToUtf8(bytes)) {
    source.text = std::move(*converted);
  } else {
    diagnostics.error({}, "the file is neither utf-8 nor shift jis text");
  }
  source.lineStarts = lineStartsOf(source.text);
  return source;
}

}  // namespace tambrel::mml
