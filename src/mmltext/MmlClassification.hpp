#pragma once

#include <QStringView>
#include <cstdint>
#include <vector>

namespace tambrel::mmltext {

// What a stretch of MML text is, for showing it.
enum class MmlStyle : std::uint8_t {
  Plain,       // spaces, and anything that the dialect does not give a meaning
  Comment,     // ; to the end of the line, /* ... */
  Directive,   // a directive the compiler knows: #TITLE, #COMPOSER, #COPYRIGHT, #OCTAVE-REV
  Text,        // a directive's text, a sample's file name
  Definition,  // @v n = { }, @DPCM n = { }: the head, =, the braces, the comma; $name
  Channel,     // the channel letters that start a channel line
  Note,        // a note letter with its accidentals, the tie ^ and the slur &
  Rest,        // r
  Length,      // the length after a note, a rest or a tie: 8, 4., %12
  Command,     // any other command the compiler knows: l o t v q k @ @v > <
  Number,      // a command's number, a definition's values
  Loop,        // [ ] with its count, and |
  LoopPoint,   // L
};

struct StyledSpan {
  qsizetype start = 0;
  qsizetype length = 0;
  MmlStyle style = MmlStyle::Plain;
  friend bool operator==(const StyledSpan&, const StyledSpan&) = default;
};

// What a line inherits from the lines before it: an open /* comment, a
// definition (or a phrase, whose body is commands) still waiting for its },
// and the kind of line that a comment across lines interrupted.
struct LineContext {
  enum class Body : std::uint8_t { LineStart, Channel, Definition, Phrase };
  Body body = Body::LineStart;
  bool inComment = false;

  friend bool operator==(const LineContext&, const LineContext&) = default;

  // A small non-negative number that holds the context, and back.
  int toState() const;
  static LineContext fromState(int state);
};

struct ClassifiedLine {
  std::vector<StyledSpan> spans;  // in order, not overlapping; what they leave out is Plain
  LineContext next;               // the context of the line after this one
};

// Splits one line (without its line break) into styled spans.
ClassifiedLine classifyMmlLine(QStringView line, LineContext context);

// The context of the line after this one, as classifyMmlLine gives it, read
// the same way but building no spans: for lines that need their state only.
LineContext nextMmlLineContext(QStringView line, LineContext context);

}  // namespace tambrel::mmltext
