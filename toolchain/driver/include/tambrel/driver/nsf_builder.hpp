#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tambrel/driver/song.hpp"

namespace tambrel::driver {

// The NSF file for a song, or, when its data does not fit in the address
// space, how many bytes too many and in which region.
struct NsfBuild {
  std::vector<std::uint8_t> image;  // the whole .nsf file; empty when it does not fit
  std::size_t overflowBytes = 0;    // more than 0 only when it does not fit
  std::string overflowRegion;       // "song data" or "samples", for the message
};

NsfBuild buildNsf(const Song& song);

}  // namespace tambrel::driver
