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

// The same for a song too large for the address space: the header, tables
// and envelopes at `base`, and each track in pieces of its own 4 KB slot
// ($B000 + voice x $1000), one bank each, numbered from `firstBank` on in
// `banks`. Each piece but a track's last ends in a switch to the next.
struct BankedSongData {
  std::vector<std::uint8_t> data;
  std::vector<std::vector<std::uint8_t>> banks;
};
BankedSongData encodeBankedSongData(const Song& song, std::uint16_t base,
                                    const std::map<int, SamplePlacement>& samples,
                                    unsigned firstBank);

inline constexpr unsigned kTrackSlotBase = 0xB000;

}  // namespace tambrel::driver
