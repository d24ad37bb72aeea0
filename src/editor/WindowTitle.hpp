#pragma once

#include <QString>
#include <optional>

#include "platform/Controls.hpp"
#include "platform/ShellJob.hpp"
#include "platform/Window.hpp"

namespace tambrel::editor {

// The main window's title for a file name: "song.mml[*] — Tambrel", where Qt
// draws [*] as the mark of unsaved changes; "Tambrel[*]" with no name.
QString mainWindowTitle(const QString& fileName);

// Keeps window's title on the file name that field shows, from now on.
void titleAfterFileName(platform::Window window, platform::TextField field);

// The result window's titles, which tell how the last compile went:
// "Compile output" when there is nothing to tell,
QString compileOutputTitle();
// "Compile output — running" while its job runs,
QString runningCompileTitle();
// "Compile output — stopped" once the person stopped it,
QString stoppedCompileTitle();
// and once its output has ended, "— finished" for exit status 0, else
// "— exit status 3" or "— killed by signal 9"; "— terminated" for a job still
// running then, which the compile ended (none: the job's status).
QString endedCompileTitle(const std::optional<platform::JobStatus>& status);

}  // namespace tambrel::editor
