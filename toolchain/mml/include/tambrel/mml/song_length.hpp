#pragma once

#include "tambrel/driver/song.hpp"
#include "tambrel/render/render_options.hpp"
#include "tambrel/render/song_length.hpp"

namespace tambrel::mml {

// One channel's first pass and loop as the driver plays them.
render::ChannelSpan channelSpan(const driver::Track& track);

// The song's length as the driver plays it, from each channel's first pass
// and loop: what the renderer needs to know where to loop and fade.
render::SongLength songLength(const driver::Song& song);

}  // namespace tambrel::mml
