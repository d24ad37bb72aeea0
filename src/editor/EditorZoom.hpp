#pragma once

#include "platform/TextView.hpp"

namespace tambrel::editor {

// The size of the editor's font, a point at a time, for this run only;
// the line numbers and the tab stops follow it.
void zoomEditorIn(platform::TextView editor);
void zoomEditorOut(platform::TextView editor);
// Back to the size the editor had before the first zoom.
void resetEditorZoom(platform::TextView editor);

}  // namespace tambrel::editor
