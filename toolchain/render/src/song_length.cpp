#include "tambrel/render/song_length.hpp"

#include <algorithm>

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

}  // namespace tambrel::render
