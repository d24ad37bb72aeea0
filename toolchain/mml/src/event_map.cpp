/*
 * Pairs a compiled song's timed events with the driver's by index to tell which source place plays
 * at which frame, listing one channel after another, so that frames run in order only within a
 * channel.
 */
#include "tambrel/mml/event_map.hpp"

#include "tambrel/driver/pass_start.hpp"
#include "tambrel/mml/compiler.hpp"

namespace tambrel::mml {
namespace {

// The driver's events are the timed ones, each placed on whole frames, one
// for one once the song has compiled.
void mapChannel(Channel channel, const TimedChannel& timed, const driver::Track& track,
                const SourceMap& sources, EventMap& map) {
  // A start is the sum of the lengths before it: events of 10, 5 and 8 frames start at 0, 10 and
  // 15.
  std::int64_t frame = 0;
  for (std::size_t i = 0; i < track.events.size(); ++i) {
    const TimedEvent& source = timed.events[i];
    const driver::Event& played = track.events[i];
    if (track.loop && track.loop->firstEvent == i) {
      map.loops[static_cast<std::size_t>(channel)] =
          ChannelLoop{frame, track.loop->start, track.loop->passLength};
    }
    const SourceMap::Place place = sources.place(source.location);
    map.events.push_back(MappedEvent{channel, source.kind == TimedEvent::Kind::Rest, place.file,
                                     place.location.line, place.location.column, source.characters,
                                     frame, played.frames});
    frame += played.frames;
  }
}

}  // namespace

EventMap eventMap(const CompileResult& result) {
  EventMap map;
  // After an error a track may lack events that were left out, and index i would then pair an
  // event with the wrong source place.
  if (result.hasErrors) return map;
  for (std::uint32_t file = 0; file < result.sources.fileCount(); ++file) {
    map.files.push_back(result.sources.file(file).fileName());
  }
  for (Channel channel : kAllChannels) {
    const auto index = static_cast<std::size_t>(channel);
    mapChannel(channel, result.timed[index], result.song.tracks[index], result.sources, map);
  }
  return map;
}

std::int64_t passStartFrame(const ChannelLoop& loop, std::int64_t pass) {
  return static_cast<std::int64_t>(
      driver::passStartFrame(loop.start, loop.length, static_cast<std::uint64_t>(pass)));
}

}  // namespace tambrel::mml
