#pragma once

#include <map>

#include "tambrel/driver/song.hpp"
#include "tambrel/mml/compiler.hpp"
#include "tambrel/mml/diagnostic.hpp"
#include "tambrel/mml/song_model.hpp"

namespace tambrel::mml {

// The bytes of every defined sample: found beside the source, then in each
// include directory; a .dmc file taken as it is, any other sound file
// converted at the definition's rate.
std::map<int, driver::Sample> loadSamples(const SongModel& model, const CompileOptions& options,
                                          Diagnostics& diagnostics);

}  // namespace tambrel::mml
