#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "sample_layout.hpp"
#include "tambrel/driver/song.hpp"

namespace tambrel::driver {

// Whether runs of commands that repeat are kept once, as loops (back to
// back) and calls (elsewhere), where that is smaller. Left as they are, the
// data is never smaller and quicker to make: a bound of its size.
enum class Repeats { AsLoops, AsTheyAre };

// The song's data as the driver reads it at `base` (its song_header): the
// header, the tables and every track's byte-code.
std::vector<std::uint8_t> encodeSongData(const Song& song, std::uint16_t base,
                                         const std::map<int, SamplePlacement>& samples,
                                         Repeats repeats);

// The 4 KB slot (3 to 7, $B000 to $F000) that each voice's track is cut
// into banks for; a voice without one keeps its track with the header.
using TrackSlots = std::array<std::optional<unsigned>, kVoiceCount>;

// The same for a song too large for the address space: the header, tables,
// envelopes and the tracks without a slot at `base`, and each other track in
// pieces of its slot's size, one bank each, numbered from `firstBank` on in
// `banks`. Each piece but a track's last ends in a switch to the next.
// `trackBytes` is each track's encoded size.
struct BankedSongData {
  std::vector<std::uint8_t> data;
  std::vector<std::vector<std::uint8_t>> banks;
  std::array<std::size_t, kVoiceCount> trackBytes{};
};
BankedSongData encodeBankedSongData(const Song& song, std::uint16_t base,
                                    const std::map<int, SamplePlacement>& samples,
                                    unsigned firstBank, const TrackSlots& slots);

inline constexpr unsigned kFirstTrackSlot = 3;

}  // namespace tambrel::driver
