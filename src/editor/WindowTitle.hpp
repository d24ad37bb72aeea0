#pragma once

#include <QString>

#include "platform/Controls.hpp"
#include "platform/Window.hpp"

namespace tambrel::editor {

// The main window's title for a file name: "song.mml[*] — Tambrel", where Qt
// draws [*] as the mark of unsaved changes; "Tambrel[*]" with no name.
QString mainWindowTitle(const QString& fileName);

// Keeps window's title on the file name that field shows, from now on.
void titleAfterFileName(platform::Window window, platform::TextField field);

}  // namespace tambrel::editor
