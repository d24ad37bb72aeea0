/*
 * Rounds a loop pass's exact start time to the nearest frame, halves upwards, in integers alone.
 */
#include "tambrel/driver/pass_start.hpp"

#include <algorithm>

namespace tambrel::driver {

std::uint64_t passStartFrame(const FrameTime& start, const FrameTime& passLength,
                             std::uint64_t pass) {
  __extension__ typedef unsigned __int128 Wide;
  // floor(start + pass x passLength + 1/2) over the common denominator.
  const Wide startDen = std::max<std::uint64_t>(start.den, 1);
  const Wide lengthDen = std::max<std::uint64_t>(passLength.den, 1);
  // Start 1/2, length 3/2, pass 1: 2 x (2 + 6) + 4 = 20, over 8, gives frame 2.
  const Wide num = 2 * (Wide(start.num) * lengthDen + Wide(pass) * passLength.num * startDen) +
                   startDen * lengthDen;
  return static_cast<std::uint64_t>(num / (2 * startDen * lengthDen));
}

}  // namespace tambrel::driver
