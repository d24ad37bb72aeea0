#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "byte_code.hpp"

namespace tambrel::driver {

// The bytes of the command at `at` in a track.
std::size_t commandSize(const std::vector<std::uint8_t>& track, std::size_t at);

// Whether the command that starts with `op` is an event, a note or a rest:
// the driver waits after it.
inline bool isEvent(std::uint8_t op) {
  return op <= byte_code::kRest || op == byte_code::kNoteLiteral;
}

// A bank-free track with every run of commands that repeats back to back
// played as a loop instead, wherever that is smaller: the run once, then
// `$BF n lo hi`, n the passes after the first and lo hi the run's first
// byte. The driver then reads the same commands in the same order as in
// `track`, so every event starts on the same frame. `address` is where the
// track starts; no loop crosses `loopTarget` (an offset into the track),
// which is moved to where it lands.
std::vector<std::uint8_t> withRepeatsAsLoops(const std::vector<std::uint8_t>& track,
                                             unsigned address,
                                             std::optional<std::size_t>& loopTarget);

}  // namespace tambrel::driver
