#pragma once

#include <vector>

#include "platform/TextView.hpp"

namespace tambrel::editor {

// A stretch of the editor's text: line and column from 1, in characters.
struct TextSpan {
  int line = 1;
  int column = 1;
  int characters = 1;
  friend bool operator==(const TextSpan&, const TextSpan&) = default;
};

// Lights up the notes being played in the editor, replacing those lit
// before; none clears them. Only their look changes: the text, the cursor,
// the undo history and the modification count stay as they are. Spans
// outside the text are left out.
void showPlayingNotes(platform::TextView editor, const std::vector<TextSpan>& notes);

// The spans lit up now.
std::vector<TextSpan> playingNotes(platform::TextView editor);

}  // namespace tambrel::editor
