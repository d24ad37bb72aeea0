#pragma once

#include <optional>
#include <span>

#include "tambrel/driver/song.hpp"
#include "tambrel/render/render_options.hpp"

namespace tambrel::render {

// One channel as the compiler places it, in frames: where its first pass
// ends and, when it loops, where the loop starts.
struct ChannelSpan {
  double endFrames = 0;
  std::optional<double> loopStartFrames;
};

// The song's length from its channels'. With no channel looping it is the
// latest end. Otherwise the loop is the longest looping channel's pass and
// the intro runs to the latest loop start, or later when a channel that does
// not loop would otherwise end after the first pass.
SongLength songLengthOf(std::span<const ChannelSpan> channels);

// One channel's first pass and loop as the driver plays them.
ChannelSpan channelSpanOf(const driver::Track& track);

// The song's length as the driver plays it, each channel's first pass and loop.
SongLength songLengthOf(const driver::Song& song);

}  // namespace tambrel::render
