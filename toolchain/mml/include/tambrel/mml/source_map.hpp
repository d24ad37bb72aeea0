#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "tambrel/mml/diagnostic.hpp"
#include "tambrel/mml/source_text.hpp"

namespace tambrel::mml {

// Where a line that the lexer numbers comes from: a line of some file, read
// there itself or brought in by an `#INCLUDE`, or a phrase's text again at
// one of its uses.
struct LineOrigin {
  std::uint32_t file = 0;  // index into the map's files
  int line = 0;            // in that file, from 1
  Location from;           // the directive or the use that brought it in; line 0: none
  bool phrase = false;     // brought in by a phrase's use, not by an #INCLUDE
};

// Every file a song reads, and its lines in one numbering: the order in
// which the lexer reads them, each phrase's use numbered anew. Locations in
// the compiler's stages are in this numbering, so that sorting them sorts by
// reading order and a phrase's text carries the place of its use.
class SourceMap {
 public:
  SourceMap() = default;
  SourceMap(SourceMap&&) noexcept = default;
  SourceMap& operator=(SourceMap&&) noexcept = default;

  // Files stay where they are, so that tokens may point into their lines.
  std::uint32_t addFile(SourceText text);
  std::uint32_t fileCount() const { return static_cast<std::uint32_t>(files_.size()); }
  const SourceText& file(std::uint32_t index) const { return files_[index]; }
  // The file read under this name, or fileCount() for none.
  std::uint32_t fileNamed(std::string_view name) const;

  // Numbers the next line; returns its number.
  int addLine(const LineOrigin& origin);
  int lineCount() const { return lineCount_; }
  // Of a line from 1 to lineCount().
  LineOrigin origin(int line) const;

  // A location of this numbering as the file, line and column it stands at.
  struct Place {
    std::uint32_t file = 0;
    Location location;
  };
  Place place(Location location) const;

  // "line 4" for a line of the file `from` stands in, else "drums.mml:4".
  std::string lineReference(Location at, Location from) const;

  // The diagnostic at its file, line and column, with the chain of includes
  // and phrase uses that brought it in.
  Diagnostic resolved(Diagnostic diagnostic) const;

 private:
  // Lines numbered one after another that follow one another in one file
  // and were brought in together: nearly all of a long song's lines are in
  // a few of them, where an origin for each line would take 20 bytes a line.
  struct Run {
    int firstLine = 0;  // in this numbering
    LineOrigin origin;  // of its first line
  };

  std::deque<SourceText> files_;
  std::vector<Run> runs_;  // by their first lines
  int lineCount_ = 0;
};

}  // namespace tambrel::mml
