#pragma once

#include <cstddef>

#include "tambrel/mml/diagnostic.hpp"
#include "tambrel/mml/song_model.hpp"
#include "tambrel/mml/timed_song.hpp"

namespace tambrel::mml {

// No NSF holds more notes and rests on a channel: without bank switching the
// driver and the song share the 32 KB from $8000, and each takes a byte at least.
inline constexpr std::size_t kMaxEventsPerChannel = 32 * 1024;

// The frames a 1/n note lasts at a tempo, with dots: 14400 / (tempo x n),
// each dot adding half of what the part before it added.
Rational noteValueFrames(int tempo, int noteValue, int dots,
                         driver::Region region = driver::Region::Ntsc);

// Frames a second: 60 on NTSC, 50.007 on PAL.
Rational framesPerSecond(driver::Region region);

// Plays each channel's commands through once, repeats and all, and gives
// every note and rest its exact start and length. Each channel's commands
// are let go once it is timed, so that its events take their memory.
TimedSong timeSong(SongModel& model, Diagnostics& diagnostics);

}  // namespace tambrel::mml
