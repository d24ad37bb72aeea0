/*
 * Pairs each event the driver plays with the source text it came from and the frames it covers,
 * counted from the start of its channel. mapChannel walks the timed and the driver events by one
 * shared index, which fits only while no event has been dropped with an error, so eventMap returns
 * an empty map for a result with errors.
 */
#include "tambrel/mml/event_map.hpp"

#include "tambrel/driver/pass_start.hpp"
#include "tambrel/mml/compiler.hpp"

namespace tambrel::mml {
namespace {

// The driver's events are the timed ones, each placed on whole frames, one
// for one once the song has compiled.
void mapChannel(Channel channel, const TimedChannel& timed, const driver::Track& track,
                EventMap& map) {
  std::int64_t frame = 0;
  for (std::size_t i = 0; i < track.events.size(); ++i) {
    const TimedEvent& source = timed.events[i];
    const driver::Event& played = track.events[i];
    // Noted before frame advances, so that the loop's start frame is its first event's own.
    if (track.loop && track.loop->firstEvent == i) {
      map.loops[static_cast<std::size_t>(channel)] =
          ChannelLoop{frame, track.loop->start, track.loop->passLength};
    }
    map.events.push_back(MappedEvent{channel, source.kind == TimedEvent::Kind::Rest, 0,
                                     source.location.line, source.location.column,
                                     source.characters, frame, played.frames});
    frame += played.frames;
  }
}

}  // namespace

EventMap eventMap(const CompileResult& result) {
  EventMap map;
  if (result.hasErrors) return map;
  map.files.push_back(result.source.fileName);
  for (Channel channel : kAllChannels) {
    const auto index = static_cast<std::size_t>(channel);
    mapChannel(channel, result.timed[index], result.song.tracks[index], map);
  }
  return map;
}

std::int64_t passStartFrame(const ChannelLoop& loop, std::int64_t pass) {
  return static_cast<std::int64_t>(
      driver::passStartFrame(loop.start, loop.length, static_cast<std::uint64_t>(pass)));
}

}  // namespace tambrel::mml
