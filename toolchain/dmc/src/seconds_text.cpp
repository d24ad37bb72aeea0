/*
 * Formats through a fixed 32-character buffer, where snprintf cuts longer text; 0.98504 gives
 * "0.985 s".
 */
#include "tambrel/dmc/seconds_text.hpp"

#include <array>
#include <cstdio>

namespace tambrel::dmc {

std::string secondsText(double seconds) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.3f s", seconds);
  return text.data();
}

}  // namespace tambrel::dmc
