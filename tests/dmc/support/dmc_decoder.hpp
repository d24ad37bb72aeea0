#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tambrel::dmc::test {

// The output level the DMC channel holds after each bit, from the centre
// start level: bit 0 first, 1 adds 2, 0 subtracts 2, a step out of 0..127 skipped.
std::vector<int> decodeLevels(std::span<const std::uint8_t> bytes, std::size_t bits);

// Signal-to-noise ratio in decibels of levels against the wanted levels
// (64 + 64 x), both taken around the centre level 64, from index first on.
double signalToNoiseDb(std::span<const double> wanted, std::span<const int> levels,
                       std::size_t first);

}  // namespace tambrel::dmc::test
