#include "tambrel/mml/diagnostic_formatter.hpp"

#include "tambrel/mml/utf8.hpp"

namespace tambrel::mml {
namespace {

// Tabs are copied so that the caret lines up whatever the tab width.
std::string caretLine(std::string_view line, int column) {
  std::string caret;
  std::size_t pos = 0;
  for (int i = 1; i < column && pos < line.size(); ++i) {
    caret += line[pos] == '\t' ? '\t' : ' ';
    pos += utf8CharLength(static_cast<unsigned char>(line[pos]));
  }
  return caret + "^";
}

}  // namespace

std::string formatDiagnostics(const std::vector<Diagnostic>& diagnostics,
                              const SourceText& source) {
  std::string out;
  for (const Diagnostic& diagnostic : diagnostics) {
    out += diagnostic.file + ":";
    if (diagnostic.location.line > 0) {
      out += std::to_string(diagnostic.location.line) + ":" +
             std::to_string(diagnostic.location.column) + ":";
    }
    out += diagnostic.severity == Severity::Error ? " error: " : " warning: ";
    out += diagnostic.message + "\n";
    if (diagnostic.location.line > 0) {
      const std::string_view line = source.line(diagnostic.location.line);
      out += std::string(line) + "\n" + caretLine(line, diagnostic.location.column) + "\n";
    }
  }
  return out;
}

}  // namespace tambrel::mml
