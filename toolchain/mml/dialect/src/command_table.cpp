/*
 * Holds the dialect's commands, note letters and accidentals as constant tables and answers
 * lookups in them. A command is reached by its spelling through findCommand or by its kind through
 * commandInfo, and both lead to the same entries of one array. rangeOn then picks the limits for a
 * number on a given channel. The tables and the index by character are built at compile time and
 * never change, so pointers and references into them stay valid for the whole run.
 */
#include "tambrel/mml/command_table.hpp"

namespace tambrel::mml {
namespace {

// The flags of these sets stand for channels A to E in that order and fill an entry's
// `meaningful`.
constexpr std::array<bool, kChannelCount> kEveryChannel = {true, true, true, true, true};
constexpr std::array<bool, kChannelCount> kSoundingChannels = {true, true, true, true, false};
constexpr std::array<bool, kChannelCount> kToneChannels = {true, true, false, true, false};
// The same flags as kSoundingChannels, but a separate set: `@p` takes this one, `v` and `q` the
// other, so a change to one does not reach the other's commands.
constexpr std::array<bool, kChannelCount> kPitchedChannels = {true, true, true, true, false};
constexpr std::array<bool, kChannelCount> kTimerChannels = {true, true, true, false, false};
constexpr std::array<bool, kChannelCount> kPulseChannels = {true, true, false, false, false};

// An entry's position must equal its kind's value, because commandInfo indexes with it. A new kind
// therefore needs its entry at the matching place and a larger array size. Where kNoPitchEnvelope
// is the default, its -1 lies outside the range 0 to 63, so a missing number stays distinct from
// envelope 0.
constexpr std::array<CommandInfo, 28> kCommands = {{
    {"c",
     CommandKind::Note,
     "note",
     Argument::OptionalLength,
     {},
     0,
     kEveryChannel,
     std::nullopt,
     {}},
    {"r",
     CommandKind::Rest,
     "rest",
     Argument::OptionalLength,
     {},
     0,
     kEveryChannel,
     std::nullopt,
     {}},
    {"^",
     CommandKind::Tie,
     "tie",
     Argument::OptionalLength,
     {},
     0,
     kEveryChannel,
     std::nullopt,
     {}},
    {"&", CommandKind::Slur, "slur", Argument::None, {}, 0, kEveryChannel, std::nullopt, {}},
    {"l",
     CommandKind::DefaultLength,
     "default length",
     Argument::Length,
     {},
     0,
     kEveryChannel,
     std::nullopt,
     {}},
    {"o",
     CommandKind::Octave,
     "octave",
     Argument::Number,
     {0, 7},
     4,
     kEveryChannel,
     std::nullopt,
     {}},
    {">",
     CommandKind::OctaveUp,
     "octave up",
     Argument::None,
     {},
     0,
     kEveryChannel,
     std::nullopt,
     {}},
    {"<",
     CommandKind::OctaveDown,
     "octave down",
     Argument::None,
     {},
     0,
     kEveryChannel,
     std::nullopt,
     {}},
    {"t",
     CommandKind::Tempo,
     "tempo",
     Argument::Number,
     {1, 999},
     120,
     kEveryChannel,
     std::nullopt,
     {}},
    {"v",
     CommandKind::Volume,
     "volume",
     Argument::Number,
     {0, 15},
     15,
     kSoundingChannels,
     std::nullopt,
     {}},
    {"@v",
     CommandKind::Envelope,
     "volume envelope",
     Argument::Number,
     {0, 63},
     0,
     kSoundingChannels,
     std::nullopt,
     {}},
    {"@",
     CommandKind::Tone,
     "tone",
     Argument::Number,
     {0, 3},
     2,
     kToneChannels,
     Channel::D,
     {0, 1}},
    {"q",
     CommandKind::Gate,
     "gate",
     Argument::Number,
     {1, 8},
     8,
     kSoundingChannels,
     std::nullopt,
     {}},
    {"k",
     CommandKind::Transpose,
     "transpose",
     Argument::SignedNumber,
     {-48, 48},
     0,
     kEveryChannel,
     std::nullopt,
     {}},
    {"[",
     CommandKind::RepeatOpen,
     "repeat",
     Argument::None,
     {},
     0,
     kEveryChannel,
     std::nullopt,
     {}},
    {"|",
     CommandKind::RepeatBreak,
     "repeat break",
     Argument::None,
     {},
     0,
     kEveryChannel,
     std::nullopt,
     {}},
    {"]",
     CommandKind::RepeatClose,
     "repeat count",
     Argument::OptionalNumber,
     {1, 255},
     2,
     kEveryChannel,
     std::nullopt,
     {}},
    {"L",
     CommandKind::LoopPoint,
     "loop point",
     Argument::None,
     {},
     0,
     kEveryChannel,
     std::nullopt,
     {}},
    // Without a number: no pitch envelope.
    {"@p",
     CommandKind::PitchEnvelope,
     "pitch envelope",
     Argument::OptionalNumber,
     {0, 63},
     kNoPitchEnvelope,
     kPitchedChannels,
     std::nullopt,
     {}},
    {"@d",
     CommandKind::Detune,
     "detune",
     Argument::SignedNumber,
     {-127, 127},
     0,
     kTimerChannels,
     std::nullopt,
     {}},
    {"@q",
     CommandKind::EarlyRelease,
     "early release",
     Argument::Number,
     {0, 255},
     0,
     kSoundingChannels,
     std::nullopt,
     {}},
    // Without a number: no duty envelope.
    {"@t",
     CommandKind::DutyEnvelope,
     "duty envelope",
     Argument::OptionalNumber,
     {0, 63},
     kNoPitchEnvelope,
     kToneChannels,
     std::nullopt,
     {}},
    // Without a number: no vibrato.
    {"@m",
     CommandKind::Vibrato,
     "vibrato",
     Argument::OptionalNumber,
     {0, 63},
     kNoPitchEnvelope,
     kTimerChannels,
     std::nullopt,
     {}},
    // Without a number: no arpeggio.
    {"@n",
     CommandKind::Arpeggio,
     "arpeggio",
     Argument::OptionalNumber,
     {0, 63},
     kNoPitchEnvelope,
     kTimerChannels,
     std::nullopt,
     {}},
    // Without a number, or 0: no glide.
    {"@g",
     CommandKind::Glide,
     "glide",
     Argument::OptionalNumber,
     {0, 255},
     0,
     kTimerChannels,
     std::nullopt,
     {}},
    {"@s",
     CommandKind::Slide,
     "slide",
     Argument::OptionalNumber,
     {0, 255},
     0,
     kTimerChannels,
     std::nullopt,
     {}},
    // Without a number: no sweep.
    {"@h",
     CommandKind::Sweep,
     "sweep",
     Argument::OptionalNumber,
     {0, 63},
     kNoPitchEnvelope,
     kPulseChannels,
     std::nullopt,
     {}},
    {"@l",
     CommandKind::Level,
     "channel level",
     Argument::Number,
     {0, 15},
     15,
     kSoundingChannels,
     std::nullopt,
     {}},
}};

// The table is in the order of CommandKind, so that a kind finds its entry
// by index.
constexpr bool inKindOrder() {
  // An entry missing from the end is caught too: it would be zero-filled, so its kind would read
  // as Note (0) at a later index.
  for (std::size_t i = 0; i < kCommands.size(); ++i) {
    if (static_cast<std::size_t>(kCommands[i].kind) != i) return false;
  }
  return true;
}
static_assert(inKindOrder());

// Semitones count up from c, with single steps from e to f (4 to 5) and from b to the next c.
constexpr std::array<NoteLetter, 7> kNoteLetters = {
    {{'c', 0}, {'d', 2}, {'e', 4}, {'f', 5}, {'g', 7}, {'a', 9}, {'b', 11}}};
// '+' and '#' mean the same. Letter plus shift can leave 0 to 11: `c-` gives -1 and `b+` gives 12.
constexpr std::array<Accidental, 3> kAccidentals = {{{'+', 1}, {'#', 1}, {'-', -1}}};

// The commands spelt with one character, by that character: nearly every
// command a song writes is one of them.
constexpr std::array<const CommandInfo*, 128> kOneCharacterCommands = [] {
  // Slots start as null, which is how a character that spells no command is reported.
  std::array<const CommandInfo*, 128> table{};
  for (const CommandInfo& info : kCommands) {
    // A plain char may be negative, so it is made unsigned before it serves as an index.
    const auto first = static_cast<unsigned char>(info.spelling[0]);
    // Notes are left out, so 'c' stays null here. The null check keeps the first entry if two
    // share a character.
    if (info.kind != CommandKind::Note && info.spelling.size() == 1 && first < table.size() &&
        table[first] == nullptr) {
      table[first] = &info;
    }
  }
  return table;
}();

}  // namespace

std::span<const CommandInfo> commandTable() { return kCommands; }

// Matches the whole spelling, not a prefix: "@v" is found, "@v3" is not, so the caller cuts the
// text to the command first. Returns null for an unknown or empty spelling and for "c".
const CommandInfo* findCommand(std::string_view spelling) {
  if (spelling.size() == 1) {
    const auto character = static_cast<unsigned char>(spelling[0]);
    // Bytes from 128 up, such as those of UTF-8 text, have no slot and give null.
    return character < kOneCharacterCommands.size() ? kOneCharacterCommands[character] : nullptr;
  }
  // The first letter rules out nearly every entry before a whole comparison.
  for (const CommandInfo& info : kCommands) {
    // The empty checks come first, since spelling[0] may not be read from an empty view.
    if (!spelling.empty() && !info.spelling.empty() && info.spelling[0] != spelling[0]) continue;
    if (info.kind != CommandKind::Note && info.spelling == spelling) return &info;
  }
  return nullptr;
}

// Unchecked indexing, sound only while the table keeps the order of CommandKind: Octave has the
// value 5 and finds the sixth entry, "o".
const CommandInfo& commandInfo(CommandKind kind) {
  return kCommands[static_cast<std::size_t>(kind)];
}

std::span<const NoteLetter> noteLetters() { return kNoteLetters; }

std::span<const Accidental> accidentals() { return kAccidentals; }

Range rangeOn(const CommandInfo& info, Channel channel) {
  // An empty narrowChannel equals no channel, so such entries give `range`. For `@`, channel D
  // gets 0 to 1 and A gets 0 to 3. `meaningful` is not consulted: C also gets 0 to 3, though `@`
  // is ignored there.
  return info.narrowChannel == channel ? info.narrowRange : info.range;
}

}  // namespace tambrel::mml
