#include "tambrel/mml/diagnostic_formatter.hpp"

#include <algorithm>

#include "tambrel/mml/utf8.hpp"

namespace tambrel::mml {
namespace {

// A longer line is echoed as a window of this many characters around the
// column, as a terminal would otherwise wrap or the output swell.
constexpr int kWindowColumns = 100;
constexpr int kColumnsBeforeCaret = 40;
constexpr std::string_view kCut = "...";

// One character as echoed: a control character as its Unicode picture (a
// NUL as U+2400), one column wide like the character itself, so that it
// shows and nothing after it is lost; a tab stays a tab.
void appendVisible(std::string& out, std::string_view character) {
  const auto lead = static_cast<unsigned char>(character.front());
  if (lead < 0x20 && lead != '\t') {
    out += "\xE2\x90";
    out += static_cast<char>(0x80 + lead);
  } else if (lead == 0x7F) {
    out += "\xE2\x90\xA1";
  } else {
    out += character;
  }
}

std::string visible(std::string_view text) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = utf8CharLength(static_cast<unsigned char>(text[pos]));
    appendVisible(out, text.substr(pos, length));
    pos += length;
  }
  return out;
}

int characterCount(std::string_view line) {
  int count = 0;
  for (std::size_t pos = 0; pos < line.size();
       pos += utf8CharLength(static_cast<unsigned char>(line[pos]))) {
    ++count;
  }
  return count;
}

// The line, or its window around the column, and the caret under the column.
// Tabs are copied into the caret line so that it lines up whatever the tab width.
std::string echo(std::string_view line, int column) {
  const int total = characterCount(line);
  int first = 1;
  int last = total;
  if (total > kWindowColumns) {
    first = std::clamp(column - kColumnsBeforeCaret, 1, total - kWindowColumns + 1);
    last = first + kWindowColumns - 1;
  }
  std::string text(first > 1 ? kCut : "");
  std::string caret(text.size(), ' ');
  int index = 1;
  for (std::size_t pos = 0; pos < line.size() && index <= last; ++index) {
    const std::size_t length = utf8CharLength(static_cast<unsigned char>(line[pos]));
    if (index >= first) {
      appendVisible(text, line.substr(pos, length));
      if (index < column) caret += line[pos] == '\t' ? '\t' : ' ';
    }
    pos += length;
  }
  if (last < total) text += kCut;
  return text + "\n" + caret + "^\n";
}

// "song.mml:3:9:", and the text after it.
std::string placed(const std::string& file, Location location, std::string_view text) {
  std::string out = file + ":";
  if (location.line > 0) {
    out += std::to_string(location.line) + ":" + std::to_string(location.column) + ":";
  }
  return out.append(text);
}

std::string echoed(const SourceMap& sources, const std::string& file, Location location) {
  if (location.line <= 0) return {};
  const std::uint32_t index = sources.fileNamed(file);
  return echo(index < sources.fileCount() ? sources.file(index).line(location.line) : "",
              location.column);
}

}  // namespace

std::string formatDiagnostics(const std::vector<Diagnostic>& diagnostics,
                              const SourceMap& sources) {
  std::string out;
  for (const Diagnostic& diagnostic : diagnostics) {
    out += placed(diagnostic.file, diagnostic.location,
                  diagnostic.severity == Severity::Error ? " error: " : " warning: ");
    out += visible(diagnostic.message) + "\n";
    out += echoed(sources, diagnostic.file, diagnostic.location);
    for (const DiagnosticContext& context : diagnostic.context) {
      out += placed(context.file, context.location,
                    context.cause == DiagnosticContext::Cause::Include
                        ? " note: included from here\n"
                        : " note: in the phrase used here\n");
      out += echoed(sources, context.file, context.location);
    }
  }
  return out;
}

}  // namespace tambrel::mml
