#include "tambrel/mml/song_length.hpp"

#include <vector>

#include "tambrel/render/song_length.hpp"

namespace tambrel::mml {

render::SongLength songLength(const driver::Song& song) {
  std::vector<render::ChannelSpan> channels;
  for (const driver::Track& track : song.tracks) {
    render::ChannelSpan channel;
    if (track.loop) {
      const auto frames = [](driver::FrameTime time) {
        return static_cast<double>(time.num) / static_cast<double>(time.den);
      };
      channel.loopStartFrames = frames(track.loop->start);
      channel.endFrames = *channel.loopStartFrames + frames(track.loop->passLength);
    } else {
      for (const driver::Event& event : track.events) channel.endFrames += event.frames;
    }
    channels.push_back(channel);
  }
  return render::songLengthOf(channels);
}

}  // namespace tambrel::mml
