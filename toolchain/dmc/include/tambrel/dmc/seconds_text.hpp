#pragma once

#include <string>

namespace tambrel::dmc {

// A duration as messages show it: "0.985 s", to the millisecond.
std::string secondsText(double seconds);

}  // namespace tambrel::dmc
