#pragma once

#include <QString>

namespace tambrel {

// Whether a compile's output tells of an error or a warning: a message in
// the GNU style ("song.mml:3:1: warning: ..."), the program's own
// ("error : cannot start /bin/sh"), or any other tool's that says so.
bool mentionsProblem(const QString& output);

}  // namespace tambrel
