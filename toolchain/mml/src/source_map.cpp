#include "tambrel/mml/source_map.hpp"

namespace tambrel::mml {

std::uint32_t SourceMap::addFile(SourceText text) {
  files_.push_back(std::move(text));
  return fileCount() - 1;
}

std::uint32_t SourceMap::fileNamed(std::string_view name) const {
  for (std::uint32_t index = 0; index < fileCount(); ++index) {
    if (files_[index].fileName() == name) return index;
  }
  return fileCount();
}

int SourceMap::addLine(const LineOrigin& origin) {
  origins_.push_back(origin);
  return lineCount();
}

SourceMap::Place SourceMap::place(Location location) const {
  if (location.line < 1 || location.line > lineCount()) return {0, location};
  const LineOrigin& line = origin(location.line);
  return {line.file, {line.line, location.column}};
}

std::string SourceMap::lineReference(Location at, Location from) const {
  const Place target = place(at);
  std::string reference =
      target.file == place(from).file ? std::string("line ") : files_[target.file].fileName() + ":";
  return reference + std::to_string(target.location.line);
}

Diagnostic SourceMap::resolved(Diagnostic diagnostic) const {
  if (files_.empty()) return diagnostic;
  Location at = diagnostic.location;
  const Place where = place(at);
  diagnostic.file = files_[where.file].fileName();
  diagnostic.location = where.location;
  while (at.line >= 1 && at.line <= lineCount() && origin(at.line).from.line > 0) {
    const LineOrigin& line = origin(at.line);
    at = line.from;
    const Place cause = place(at);
    diagnostic.context.push_back(
        {files_[cause.file].fileName(), cause.location,
         line.phrase ? DiagnosticContext::Cause::PhraseUse : DiagnosticContext::Cause::Include});
  }
  return diagnostic;
}

}  // namespace tambrel::mml
