#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tambrel/driver/song.hpp"

namespace tambrel::driver {

// How long a player should play a song before it stops: a song that ends,
// to its end with no fade; a song that loops, every looping channel twice
// through its loop, then a fade.
struct PlayLength {
  std::int32_t milliseconds = 0;
  std::int32_t fadeMilliseconds = 0;
};

inline constexpr std::int32_t kLoopFadeMilliseconds = 8000;

// What a player lists for a song of the file: its name and how long to play it.
struct TrackListing {
  std::string name;
  PlayLength length;
};

PlayLength playLength(const Song& song);

// The NSF file made NSF2 with the play length after its program data, as the
// NSFe chunks `time`, `fade` and `NEND`. Players that know only version 1
// load those 32 bytes as program data past the song's, which nothing reads;
// so a file whose data leaves no room for them below $FFFA is left as it is.
std::vector<std::uint8_t> withPlayLength(std::vector<std::uint8_t> nsf, const PlayLength& length);

// The same for an NSF of one song or several, each song's length in `time`
// and `fade`, and for several songs each one's name in `tlbl`. An NSF that
// switches banks gets them past its last bank, filled out, where no bank
// register points.
std::vector<std::uint8_t> withPlayLength(std::vector<std::uint8_t> nsf,
                                         std::span<const TrackListing> tracks);

}  // namespace tambrel::driver
