#pragma once

#include <cstdint>

#include "tambrel/driver/song.hpp"

namespace tambrel::driver {

// The frame on which pass `pass` (0 the first) of a loop starts:
// round(start + pass x passLength), halves up, where the driver starts it.
std::uint64_t passStartFrame(const FrameTime& start, const FrameTime& passLength,
                             std::uint64_t pass);

}  // namespace tambrel::driver
