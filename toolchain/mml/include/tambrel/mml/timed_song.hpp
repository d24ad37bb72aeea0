#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "tambrel/mml/channel.hpp"
#include "tambrel/mml/diagnostic.hpp"
#include "tambrel/mml/rational.hpp"

// Each channel as the notes and rests it plays once through, repeats
// unrolled, at exact times in frames from the song's start.
namespace tambrel::mml {

struct TimedEvent {
  enum class Kind { Note, Rest };
  Kind kind = Kind::Rest;
  Location location;
  Rational start;      // frames from the song's start
  Rational length;     // frames
  int tempo = 120;     // at the event's start, for messages
  int noteNumber = 0;  // 12 x octave + semitone + transpose
  int gate = 8;        // eighths of the length that sound
  int volume = 15;
  std::optional<int> envelope;
  int tone = 0;
  bool slurred = false;        // follows the previous note without a new attack
  bool slursIntoNext = false;  // the next note follows it without a gate cut
};

struct TimedChannel {
  std::vector<TimedEvent> events;
  Rational end;                          // where the channel's commands run out
  std::optional<std::size_t> loopEvent;  // the first event after `L`
  Rational loopStart;
  Location loopLocation;
};

using TimedSong = std::array<TimedChannel, kChannelCount>;

}  // namespace tambrel::mml
