#pragma once

#include <vector>

#include "platform/Nib.hpp"

namespace tambrel {

// The builders of the program's windows, from the forms beside this file
// compiled at build time: the main window, the result window, the
// preferences panel.
std::vector<platform::FormBuilder> interfaceForms();

}  // namespace tambrel
