#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "sample_layout.hpp"
#include "tambrel/driver/song.hpp"

namespace tambrel::driver {

// The song's data as the driver reads it at `base` (its song_header): the
// header, the tables and every track's byte-code.
std::vector<std::uint8_t> encodeSongData(const Song& song, std::uint16_t base,
                                         const std::map<int, SamplePlacement>& samples);

}  // namespace tambrel::driver
