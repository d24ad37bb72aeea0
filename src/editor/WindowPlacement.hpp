#pragma once

#include "platform/Window.hpp"

namespace tambrel::editor {

// Keeps window wholly inside a screen's free area (the part that no panel
// covers) each time it is shown: the first time beside anchor, to its right,
// else below it, else to its left, else above it, else as near there as the
// area allows; later only when it would stand partly off every screen, so
// that where the person put it counts. A window larger than the area is
// made to fit.
void keepOnScreenBeside(platform::Window window, platform::Window anchor);

}  // namespace tambrel::editor
