#pragma once

#include <cstdint>

#include "tambrel/driver/song.hpp"

namespace tambrel::driver {

// What the driver needs to start every pass after the first at
// round(start + k * passLength): the fractional part of the pass length as
// step / denominator (denominator at most 2^31, so that the driver's 32-bit
// accumulator never overflows), the accumulator's start value, and how many
// frames to add to the encoded pass without and with a carry.
struct LoopTiming {
  std::uint32_t step = 0;
  std::uint32_t denominator = 1;
  std::uint32_t accumulator = 0;
  int extraWithoutCarry = 0;
  int extraWithCarry = 0;
};

inline constexpr std::uint64_t kMaxLoopDenominator = std::uint64_t(1) << 31;

// firstPassFrames: the frames of the encoded events from the loop point to the
// track's end, which every pass replays.
LoopTiming loopTiming(const Loop& loop, std::uint64_t firstPassFrames);

}  // namespace tambrel::driver
