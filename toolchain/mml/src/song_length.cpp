/*
 * Measures a driver song in frames for the renderer: each track becomes a span, and
 * render::songLengthOf() makes the song's length from the spans.
 */
#include "tambrel/mml/song_length.hpp"

#include <vector>

namespace tambrel::mml {

render::ChannelSpan channelSpan(const driver::Track& track) {
  const auto frames = [](driver::FrameTime time) {
    return static_cast<double>(time.num) / static_cast<double>(time.den);
  };
  render::ChannelSpan channel;
  if (track.loop) {
    // A looping track ends after one pass: a loop start at 120 and a pass of 480 give an end at
    // 600. Without a loop, the end is the sum of the event lengths.
    channel.loopStartFrames = frames(track.loop->start);
    channel.endFrames = *channel.loopStartFrames + frames(track.loop->passLength);
  } else {
    for (const driver::Event& event : track.events) channel.endFrames += event.frames;
  }
  return channel;
}

render::SongLength songLength(const driver::Song& song) {
  std::vector<render::ChannelSpan> channels;
  for (const driver::Track& track : song.tracks) channels.push_back(channelSpan(track));
  return render::songLengthOf(channels);
}

}  // namespace tambrel::mml
