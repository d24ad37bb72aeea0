/*
 * Plays DMC bits back into output levels and measures how far those levels lie from the wanted
 * ones, so that encoder tests can judge bits by their sound.
 */
#include "dmc_decoder.hpp"

#include <algorithm>
#include <cmath>

namespace tambrel::dmc::test {

std::vector<int> decodeLevels(std::span<const std::uint8_t> bytes, std::size_t bits) {
  std::vector<int> levels;
  levels.reserve(bits);
  int level = 64;
  // Stops at whichever ends first, the requested bits or the data, so the result can be shorter
  // than asked.
  for (std::size_t i = 0; i < bits && i / 8 < bytes.size(); ++i) {
    const bool up = ((bytes[i / 8] >> (i % 8)) & 1) != 0;
    // At 126 another 1 leaves the level unchanged, as does a 0 at level 0.
    if (up && level <= 125) level += 2;
    if (!up && level >= 2) level -= 2;
    levels.push_back(level);
  }
  return levels;
}

double signalToNoiseDb(std::span<const double> wanted, std::span<const int> levels,
                       std::size_t first) {
  double signal = 0;
  double noise = 0;
  for (std::size_t i = first; i < std::min(wanted.size(), levels.size()); ++i) {
    signal += (wanted[i] - 64) * (wanted[i] - 64);
    noise += (levels[i] - wanted[i]) * (levels[i] - wanted[i]);
  }
  return 10 * std::log10(signal / noise);
}

}  // namespace tambrel::dmc::test
