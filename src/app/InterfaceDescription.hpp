#pragma once

#include <QString>
#include <optional>

#include "platform/Application.hpp"

namespace tambrel {

// The program's main interface: its three windows made from the forms in the
// application's resources, the menu, and the controller with its outlets,
// actions and the main window's delegate connected. The controller is the
// interface's owner, which receives awakeFromNib.
platform::LoadedInterface loadMainInterface();
// The same, with the file named on the command line for start-up to open.
platform::LoadedInterface loadMainInterfaceOpening(const std::optional<QString>& file);

}  // namespace tambrel
