#pragma once

#include "platform/Application.hpp"

namespace tambrel {

// The program's main interface: its three windows made from the forms in the
// application's resources, the menu, and the controller with its outlets,
// actions and the main window's delegate connected. The controller is the
// interface's owner, which receives awakeFromNib.
platform::LoadedInterface loadMainInterface();

}  // namespace tambrel
