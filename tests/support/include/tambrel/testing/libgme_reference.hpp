#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tambrel::testing {

// libgme's own render of the NSF's song `track` (from 0) from its start, left
// side only (the NES plays the same on both), as a player with no fade or
// length would play it.
std::vector<std::int16_t> libgmeRender(const std::vector<std::uint8_t>& nsf, int rate,
                                       std::size_t count, int track = 0);

}  // namespace tambrel::testing
