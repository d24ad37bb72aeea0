#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tambrel::driver {

// A bank-free track as withRepeatsAsLoops gives it from address 0: its
// loops name their runs by offsets into it, as does `loopTarget`.
struct LoopedTrack {
  std::vector<std::uint8_t> bytes;
  std::optional<std::size_t> loopTarget;
  bool mayCall = true;  // the DPCM voice has no room for a return address
};

// Tracks laid out one after another, then the bodies that they call.
struct CalledTracks {
  std::vector<std::uint8_t> bytes;
  std::vector<std::size_t> starts;                      // each track's first byte
  std::vector<std::optional<std::size_t>> loopTargets;  // offsets into `bytes`
};

// The tracks laid out from `address` on, each run of commands that occurs
// in several places that do not follow each other (in one track or in
// several) and holds a note or a rest kept once as a body ending in `$BE`, which each place calls
// with `$BD lo hi`, wherever that is smaller. The driver then reads the
// same commands in the same order as in `tracks`. A body holds no call; it
// may hold a whole loop, and the loop target only at its first command (the
// call stands there); a call inside a loop holds no loop, as no loop holds
// another in `tracks`.
CalledTracks withSharedRunsAsCalls(const std::vector<LoopedTrack>& tracks, unsigned address);

}  // namespace tambrel::driver
