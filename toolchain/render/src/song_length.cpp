/*
 * Works out a song's length in frames from its channels. Each driver track is reduced to a span
 * with an end and perhaps a loop start, and the spans are then merged into one intro and one loop.
 */
#include "tambrel/render/song_length.hpp"

#include <algorithm>
#include <vector>

namespace tambrel::render {

SongLength songLengthOf(std::span<const ChannelSpan> channels) {
  double latestEnd = 0;
  double latestLoopStart = 0;
  std::optional<double> longestPass;
  for (const ChannelSpan& channel : channels) {
    if (channel.loopStartFrames) {
      latestLoopStart = std::max(latestLoopStart, *channel.loopStartFrames);
      longestPass = std::max(longestPass.value_or(0), channel.endFrames - *channel.loopStartFrames);
    } else {
      latestEnd = std::max(latestEnd, channel.endFrames);
    }
  }
  if (!longestPass) return {SongTime::frames(latestEnd), std::nullopt};
  // With loops starting at 0 and 48, a longest pass of 96 and a non-looping channel ending at 240,
  // the intro is max(48, 240 - 96) = 144, so intro and one pass reach 240.
  const double intro = std::max(latestLoopStart, latestEnd - *longestPass);
  return {SongTime::frames(intro), SongTime::frames(*longestPass)};
}

ChannelSpan channelSpanOf(const driver::Track& track) {
  const auto frames = [](driver::FrameTime time) {
    return static_cast<double>(time.num) / static_cast<double>(time.den);
  };
  ChannelSpan channel;
  if (track.loop) {
    channel.loopStartFrames = frames(track.loop->start);
    channel.endFrames = *channel.loopStartFrames + frames(track.loop->passLength);
  } else {
    // Without a loop the end is the sum of the event lengths; a track with no events ends at 0.
    for (const driver::Event& event : track.events) channel.endFrames += event.frames;
  }
  return channel;
}

SongLength songLengthOf(const driver::Song& song) {
  std::vector<ChannelSpan> channels;
  for (const driver::Track& track : song.tracks) channels.push_back(channelSpanOf(track));
  return songLengthOf(channels);
}

}  // namespace tambrel::render
