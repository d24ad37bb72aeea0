#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tambrel/mml/channel.hpp"
#include "tambrel/mml/command_table.hpp"
#include "tambrel/mml/diagnostic.hpp"

// The song as written: each channel's commands in file order, with where
// each one stands in the source.
namespace tambrel::mml {

struct Length {
  // Default: the `l` length with these dots added, as in `c.`.
  enum class Unit : std::uint8_t { NoteValue, Frames, Default };
  Unit unit = Unit::NoteValue;
  std::uint8_t dots = 0;
  std::int32_t value = 4;  // 1/value of a whole note, or a number of frames
};

// Kept small: a long song has hundreds of thousands of them.
struct Command {
  CommandKind kind = CommandKind::Rest;
  char letter = 0;               // a note's letter, for messages
  std::uint16_t characters = 1;  // the length of its text, from `location` on
  Location location;
  std::int32_t value = 0;        // the number; for a note its semitone from c, accidentals included
  std::optional<Length> length;  // none: the default length
  // For `[`, `|` and `]`: the index of the command that closes the repeat
  // (for `]`, of the one that opens it).
  std::uint32_t partner = 0;
};

struct ChannelScore {
  std::vector<Command> commands;
};

struct EnvelopeDefinition {
  Location location;
  std::vector<int> levels;
  std::optional<std::size_t> loopIndex;
  std::optional<std::size_t> releaseIndex;  // the levels after '>', played after the gate
};

// `@m n = { delay, speed, depth }`.
struct VibratoDefinition {
  Location location;
  int delay = 0;  // frames before the swing
  int speed = 1;  // frames of a quarter swing
  int depth = 0;  // cents, 0: none
};

struct SampleDefinition {
  Location location;
  Location fileLocation;
  std::string file;
  int rate = 15;
};

struct HeaderText {
  std::string text;
  Location location;
};

struct SongModel {
  HeaderText title, composer, copyright;
  bool octaveReversed = false;
  std::optional<int> tempo;  // `#TEMPO`: where every channel's tempo starts
  std::array<ChannelScore, kChannelCount> channels;
  std::map<int, EnvelopeDefinition> envelopes;
  std::map<int, EnvelopeDefinition> dutyEnvelopes;   // levels: pulse duties, 0 to 3
  std::map<int, EnvelopeDefinition> pitchEnvelopes;  // levels: timer steps up, -127 to 127
  std::map<int, VibratoDefinition> vibratos;
  std::map<int, SampleDefinition> samples;

  ChannelScore& score(Channel channel) { return channels[static_cast<std::size_t>(channel)]; }
  const ChannelScore& score(Channel channel) const {
    return channels[static_cast<std::size_t>(channel)];
  }
};

}  // namespace tambrel::mml
