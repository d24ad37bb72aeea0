/*
 * Maps each line of one joined text back to the file and line it came from, so that messages can
 * name the source. Consecutive lines that advance together share one run, and lookups search the
 * runs by first line. Diagnostics arrive with joined-text positions, and resolved() rewrites them
 * through place() and origin().
 */
#include "tambrel/mml/source_map.hpp"

#include <algorithm>
#include <iterator>

namespace tambrel::mml {

std::uint32_t SourceMap::addFile(SourceText text) {
  files_.push_back(std::move(text));
  return fileCount() - 1;
}

std::uint32_t SourceMap::fileNamed(std::string_view name) const {
  for (std::uint32_t index = 0; index < fileCount(); ++index) {
    if (files_[index].fileName() == name) return index;
  }
  // Equal to fileCount() when no file has the name, so callers must compare before indexing.
  return fileCount();
}

int SourceMap::addLine(const LineOrigin& origin) {
  ++lineCount_;
  if (!runs_.empty()) {
    const Run& last = runs_.back();
    if (origin.file == last.origin.file && origin.phrase == last.origin.phrase &&
        origin.from.line == last.origin.from.line &&
        origin.from.column == last.origin.from.column &&
        origin.line - last.origin.line == lineCount_ - last.firstLine) {
      return lineCount_;
    }
  }
  runs_.push_back({lineCount_, origin});
  return lineCount_;
}

LineOrigin SourceMap::origin(int line) const {
  const auto after =
      std::upper_bound(runs_.begin(), runs_.end(), line,
                       [](int number, const Run& run) { return number < run.firstLine; });
  // The run before the first one starting past the line holds it; this needs a line of at least 1
  // and a non-empty runs_.
  const Run& run = *std::prev(after);
  LineOrigin origin = run.origin;
  origin.line += line - run.firstLine;
  return origin;
}

SourceMap::Place SourceMap::place(Location location) const {
  if (location.line < 1 || location.line > lineCount()) return {0, location};
  const LineOrigin line = origin(location.line);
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
  // Each `from` is itself a joined-text position, so the walk goes outwards, innermost cause
  // first, until a line has none.
  while (at.line >= 1 && at.line <= lineCount() && origin(at.line).from.line > 0) {
    const LineOrigin line = origin(at.line);
    at = line.from;
    const Place cause = place(at);
    diagnostic.context.push_back(
        {files_[cause.file].fileName(), cause.location,
         line.phrase ? DiagnosticContext::Cause::PhraseUse : DiagnosticContext::Cause::Include});
  }
  return diagnostic;
}

}  // namespace tambrel::mml
