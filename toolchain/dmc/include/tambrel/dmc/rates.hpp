#pragma once

#include <array>
#include <cstddef>

// The DMC channel's sixteen bit rates on the NTSC console.
namespace tambrel::dmc {

inline constexpr int kRateCount = 16;
inline constexpr int kDefaultRate = 15;

// The NTSC CPU clock, 39375000 / 22 Hz.
inline constexpr double kCpuClockHz = 39375000.0 / 22.0;

// CPU cycles a DMC bit takes, by rate index ($4010 bits 0-3).
inline constexpr std::array<int, kRateCount> kCyclesPerBit = {
    428, 380, 340, 320, 286, 254, 226, 214, 190, 160, 142, 128, 106, 84, 72, 54};

constexpr bool isValidRate(int rate) { return rate >= 0 && rate < kRateCount; }

// Bits a second at a rate index; the index must be valid.
constexpr double rateHz(int rate) {
  return kCpuClockHz / kCyclesPerBit[static_cast<std::size_t>(rate)];
}

}  // namespace tambrel::dmc
