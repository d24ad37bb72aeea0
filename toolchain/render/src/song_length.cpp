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
  const double intro = std::max(latestLoopStart, latestEnd - *longestPass);
  return {SongTime::frames(intro), SongTime::frames(*longestPass)};
}

SongLength songLengthOf(const driver::Song& song) {
  const auto frames = [](driver::FrameTime time) {
    return static_cast<double>(time.num) / static_cast<double>(time.den);
  };
  std::vector<ChannelSpan> channels;
  for (const driver::Track& track : song.tracks) {
    ChannelSpan channel;
    if (track.loop) {
      channel.loopStartFrames = frames(track.loop->start);
      channel.endFrames = *channel.loopStartFrames + frames(track.loop->passLength);
    } else {
      for (const driver::Event& event : track.events) channel.endFrames += event.frames;
    }
    channels.push_back(channel);
  }
  return songLengthOf(channels);
}

}  // namespace tambrel::render
