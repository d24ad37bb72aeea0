#pragma once

#include <QString>
#include <functional>

#include "platform/Controls.hpp"
#include "platform/TextView.hpp"
#include "platform/Window.hpp"

namespace tambrel::editor {

// What the loaded interface gets to make writing music pleasant: MML
// highlighting, a fixed-width font, line numbers and tooltips (HoverHelp.hpp)
// in the editor view; the compiler's messages in the result view as links to
// their place in the editor; the main window's title after the file-name
// field. None of it
// changes the editor's text or adds to its undo history. sourcePath answers
// the current source file's path, empty when there is none.
void installEditorAids(platform::TextView editor, platform::TextView resultView,
                       platform::Window mainWindow, platform::TextField fileNameField,
                       std::function<QString()> sourcePath);

}  // namespace tambrel::editor
