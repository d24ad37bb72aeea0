#pragma once

#include <map>
#include <vector>

#include "tambrel/driver/song.hpp"
#include "tambrel/mml/diagnostic.hpp"
#include "tambrel/mml/song_model.hpp"
#include "tambrel/mml/timed_song.hpp"

namespace tambrel::mml {

// Places every event on whole frames, turns notes into timer periods, noise
// periods or sample numbers, and gathers the tables the driver needs. The
// samples' bytes are read by the caller; here they only need to be known.
driver::Song buildDriverSong(const SongModel& model, const TimedSong& timed,
                             const std::map<int, driver::Sample>& samples,
                             Diagnostics& diagnostics);

}  // namespace tambrel::mml
