#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tambrel/driver/song.hpp"
#include "tambrel/mml/channel.hpp"

// Where each note and rest that the driver plays stands in the source, and
// on which frames it plays: what playing from the cursor and lighting up the
// note being played need, without reading the text again.
namespace tambrel::mml {

struct CompileResult;

struct MappedEvent {
  Channel channel = Channel::A;
  bool rest = false;
  std::uint32_t file = 0;       // index into EventMap::files
  int line = 0;                 // from 1
  int column = 0;               // from 1, in characters
  int characters = 1;           // the note's or rest's own text: letter, accidentals, length
  std::int64_t startFrame = 0;  // frame 0 is played by init, frame n by the nth call of play
  std::int64_t frames = 1;      // until the channel's next event starts
};

struct ChannelLoop {
  std::int64_t startFrame = 0;  // where the first pass starts: the first event after `L`
  driver::FrameTime start;      // that time, exactly, in lowest terms
  driver::FrameTime length;     // one pass, exactly, in lowest terms
};

struct EventMap {
  std::vector<std::string> files;
  // Channel by channel, each in time order, repeats unrolled: an event of a
  // repeat carries the place of the command that made it. A looping channel's
  // events are its first pass, up to its end; pass k starts on
  // passStartFrame(loop, k) and plays the events from the loop's start again,
  // each on the frame nearest its exact time, within a frame of its
  // first-pass offset from the pass's start, as the driver plays it.
  std::vector<MappedEvent> events;
  std::array<std::optional<ChannelLoop>, kChannelCount> loops;  // none: the channel does not loop
};

// The map of a song compiled without errors; empty for one with errors.
EventMap eventMap(const CompileResult& result);

// The frame on which pass `pass` (0 the first) of a loop starts:
// round(start + pass x length), halves up, which is where the driver starts it.
std::int64_t passStartFrame(const ChannelLoop& loop, std::int64_t pass);

}  // namespace tambrel::mml
