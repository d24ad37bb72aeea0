#pragma once

#include <string_view>

namespace tambrel::platform {

// How the application's constructor treats an argument of the command line:
// as one of Qt's own options, alone or with the argument after it as its
// value, or as an argument it leaves to the program.
enum class QtArgument { NotQts, Alone, WithValue };

// Qt takes its options with one dash or two ("-platform", "--platform"),
// whichever platform plugin they are for, so that the program can tell
// its own arguments from them before it has a display.
QtArgument qtArgumentKind(std::string_view argument);

}  // namespace tambrel::platform
