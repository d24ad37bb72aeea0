#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tambrel/mml/channel.hpp"

namespace tambrel::mml {

enum class CommandKind : std::uint8_t {
  Note,
  Rest,
  Tie,
  Slur,
  DefaultLength,
  Octave,
  OctaveUp,
  OctaveDown,
  Tempo,
  Volume,
  Envelope,
  Tone,
  Gate,
  Transpose,
  RepeatOpen,
  RepeatBreak,
  RepeatClose,
  LoopPoint,
  PitchEnvelope,
  Detune,
  EarlyRelease,
  DutyEnvelope,
  Vibrato,
  Arpeggio,
  Glide,
  Slide,
  Sweep,
  Level,
};

enum class Argument {
  None,
  Length,          // a note value with dots, or % frames
  OptionalLength,  // as Length, else the default length
  Number,          // a number in range, required
  SignedNumber,    // as Number, with an optional '-' or '+'
  OptionalNumber,  // as Number, else the default
};

struct Range {
  int min = 0;
  int max = 0;
};

// One command of the dialect: how it is written, what it takes, where it counts.
struct CommandInfo {
  std::string_view
      spelling;  // "o", "@v", "[" ...; notes once as "c", their letters in noteLetters()
  CommandKind kind;
  std::string_view name;  // what messages call it: "octave", "tempo"...
  Argument argument;
  Range range;
  int defaultValue = 0;
  // Channels where the command has a meaning; elsewhere it is read and ignored.
  std::array<bool, kChannelCount> meaningful = {true, true, true, true, true};
  // A channel whose range differs from `range` (the noise channel's tone).
  std::optional<Channel> narrowChannel;
  Range narrowRange;
};

std::span<const CommandInfo> commandTable();

// The command that starts with this text, for every kind except notes.
const CommandInfo* findCommand(std::string_view spelling);
const CommandInfo& commandInfo(CommandKind kind);

// The range that applies to a command's number on a channel.
Range rangeOn(const CommandInfo& info, Channel channel);

// A letter that plays a note, and its semitone above c.
struct NoteLetter {
  char letter;
  int semitone;
};
std::span<const NoteLetter> noteLetters();

// A mark after a note's letter, and the semitones it moves the note by.
struct Accidental {
  char mark;
  int shift;
};
std::span<const Accidental> accidentals();

inline constexpr Range kNoteValueRange{1, 192};
// What `@p` (and `@t`) without a number stands for: the envelope ends.
inline constexpr int kNoPitchEnvelope = -1;
inline constexpr Range kFrameLengthRange{1, 65535};

}  // namespace tambrel::mml
