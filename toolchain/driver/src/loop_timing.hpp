#pragma once

#include <cstdint>
#include <optional>

#include "tambrel/driver/song.hpp"

namespace tambrel::driver {

// What the driver needs to start every event of every pass of a loop on the
// frame nearest its exact time. With y_k = start + 1/2 + k x passLength,
// pass k starts on floor(y_k), and an event `offset` frames into the pass on
// floor(y_k + offset): floor(offset) frames after the pass's start, or one
// frame later when the fractional part of y_k is large enough. The driver
// keeps that fractional part as accumulator / denominator, adding step at
// every wrap (denominator at most 2^31, so that its 32-bit accumulator never
// overflows).
struct LoopTiming {
  std::uint32_t step = 0;  // the fractional part of the pass length, over denominator
  std::uint32_t denominator = 1;
  std::uint32_t accumulator = 0;  // for the first pass
  FrameTime startPhase;           // the exact fractional part of y_0

  // The accumulator value from which an event that far into a pass starts a
  // frame after floor(offset); none when it never does.
  std::optional<std::uint32_t> lateFrom(const FrameTime& offset) const;
};

inline constexpr std::uint64_t kMaxLoopDenominator = std::uint64_t(1) << 31;

LoopTiming loopTiming(const Loop& loop);

}  // namespace tambrel::driver
