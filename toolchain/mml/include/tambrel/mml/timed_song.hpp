#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tambrel/mml/channel.hpp"
#include "tambrel/mml/diagnostic.hpp"
#include "tambrel/mml/rational.hpp"
#include "tambrel/mml/song_model.hpp"

// Each channel as the notes and rests it plays once through, repeats
// unrolled, at exact times in frames from the song's start.
namespace tambrel::mml {

// A definition's number, 0 to 63 as the parser checked, or none, in one
// byte where an optional takes two: every event holds six.
class DefinitionNumber {
 public:
  DefinitionNumber() = default;
  DefinitionNumber(std::uint8_t number) : byte_(number) {}
  DefinitionNumber(std::optional<std::uint8_t> number) : byte_(number.value_or(kNone)) {}

  bool has_value() const { return byte_ != kNone; }
  std::uint8_t operator*() const { return byte_; }
  std::optional<std::uint8_t> asOptional() const {
    return has_value() ? std::optional(byte_) : std::nullopt;
  }
  bool operator==(const DefinitionNumber&) const = default;

 private:
  static constexpr std::uint8_t kNone = 0xFF;
  std::uint8_t byte_ = kNone;
};

// Kept small: a long song has hundreds of thousands of them.
struct TimedEvent {
  enum class Kind : std::uint8_t { Note, Rest };
  Kind kind = Kind::Rest;
  std::int8_t gate = 8;  // eighths of the length that sound
  std::int8_t volume = 15;
  std::int8_t level = 15;  // the channel's, which scales the volume and the envelope
  std::int8_t tone = 0;
  std::int8_t detune = 0;         // timer steps up
  std::uint8_t earlyRelease = 0;  // frames before the end that the sound stops
  std::uint8_t glide = 0;         // frames of the slide from the note before
  std::uint8_t slide = 0;         // cents a frame of the slide from the note before
  std::int16_t tempo = 120;       // at the event's start, for messages
  std::int32_t noteNumber = 0;    // 12 x octave + semitone + transpose
  DefinitionNumber envelope;
  DefinitionNumber pitchEnvelope;
  DefinitionNumber dutyEnvelope;
  DefinitionNumber vibrato;
  DefinitionNumber arpeggio;
  DefinitionNumber sweep;
  Chord chord;                   // the note's own, in place of the arpeggio
  bool slurred = false;          // follows the previous note without a new attack
  bool slursIntoNext = false;    // the next note follows it without a gate cut
  std::uint16_t characters = 1;  // the note's or rest's text, from `location` on
  Location location;
  Rational start;  // frames from the song's start; it lasts until the next one starts
};

struct TimedChannel {
  std::vector<TimedEvent> events;
  Rational end;                          // where the channel's commands run out
  std::optional<std::size_t> loopEvent;  // the first event after `L`
  Rational loopStart;
  Location loopLocation;

  // Frames from the event's start to the next one's, or to the channel's end.
  Rational lengthOf(std::size_t index) const {
    return (index + 1 < events.size() ? events[index + 1].start : end) - events[index].start;
  }
};

using TimedSong = std::array<TimedChannel, kChannelCount>;

}  // namespace tambrel::mml
