#include "tambrel/mml/timing.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>

namespace tambrel::mml {
namespace {

// Frames in a minute of quarter notes (60 s x 4 quarters), as num / den:
// 60 frames a second on NTSC, 50.007 on PAL.
constexpr std::int64_t kNtscFramesPerQuarterMinute = 14400;
constexpr std::int64_t kPalFramesPerQuarterMinute = 240 * 50007;
constexpr std::int64_t kPalFramesDenominator = 1000;
// Room for 64 commands to each note or rest of the longest channel an NSF
// holds, while bounding the time that repeats without notes may take.
constexpr std::size_t kMaxStepsPerChannel = 64 * kMaxEventsPerChannel;
constexpr int kLowestOctave = 0;
constexpr int kHighestOctave = 7;

// The state that commands change as a channel plays.
struct PlayState {
  int octave = 4;
  int tempo = commandInfo(CommandKind::Tempo).defaultValue;
  Length defaultLength{Length::Unit::NoteValue, 0, 4};
  int volume = commandInfo(CommandKind::Volume).defaultValue;
  // Numbers 0 to 63, as the parser checked, kept as each event holds them.
  DefinitionNumber envelope;
  DefinitionNumber pitchEnvelope;
  DefinitionNumber dutyEnvelope;
  DefinitionNumber vibrato;
  DefinitionNumber arpeggio;
  DefinitionNumber sweep;
  int level = commandInfo(CommandKind::Level).defaultValue;
  int glide = 0;
  int slide = 0;
  int detune = 0;
  int earlyRelease = 0;  // frames before a note's end that it falls silent
  int tone = 0;
  int gate = commandInfo(CommandKind::Gate).defaultValue;
  int transpose = 0;
  bool slurPending = false;
  Location slurLocation;  // of the pending slur's '&'
  bool canTie = false;    // the last event may still be lengthened
};

// A repeat being played. They form a stack with the innermost last, and pass counts from 1.
struct RepeatPass {
  std::size_t open;
  int pass;
  int count;
};

class ChannelTimer {
 public:
  ChannelTimer(const SongModel& model, Channel channel, Diagnostics& diagnostics)
      : model_(model), channel_(channel), diagnostics_(diagnostics) {
    state_.tone = channel == Channel::D ? 0 : commandInfo(CommandKind::Tone).defaultValue;
    // The song's tempo replaces the built-in default as the starting value; a Tempo command in the
    // channel still overrides it from there on.
    if (model.tempo) state_.tempo = *model.tempo;
  }

  TimedChannel run() {
    const CommandList& commands = model_.score(channel_).commands;
    result_.events.reserve(expectedEvents(commands));
    std::vector<RepeatPass> repeats;
    std::size_t steps = 0;
    std::size_t pc = 0;
    while (pc < commands.size() && !tooManyEvents_) {
      const Command& command = commands[pc];
      if (++steps > kMaxStepsPerChannel) {
        diagnostics_.error(command.location, channelName() + " runs more than " +
                                                 std::to_string(kMaxStepsPerChannel) + " commands" +
                                                 unrolledNote() + "; the compiler plays no more");
        break;
      }
      switch (command.kind) {
        case CommandKind::RepeatOpen:
          repeats.push_back({pc, 1, commands[command.partner].value});
          break;
        case CommandKind::RepeatBreak:
          if (repeats.back().pass == repeats.back().count) {
            repeats.pop_back();
            pc = command.partner;
          }
          break;
        case CommandKind::RepeatClose:
          if (repeats.back().pass < repeats.back().count) {
            ++repeats.back().pass;
            pc = repeats.back().open;
            repeated_ = true;
          } else {
            repeats.pop_back();
          }
          break;
        default:
          execute(command);
          break;
      }
      ++pc;
    }
    if (state_.slurPending) {
      diagnostics_.warning(state_.slurLocation,
                           "a slur at the channel's end has no note to reach; the note before it "
                           "keeps its gate");
      result_.events.back().slursIntoNext = false;
    }
    result_.end = now_;
    return std::move(result_);
  }

 private:
  std::string channelName() const { return "channel " + std::string(1, channelLetter(channel_)); }

  std::string unrolledNote() const { return repeated_ ? " with its repeats unrolled" : ""; }

  // About how many notes and rests the channel plays, repeats counted in
  // (a '|' may make it fewer): enough room saves growing a long song's
  // events many times over. A channel past the limit stops at its first
  // event too many, which is given room too, so that its events are not
  // grown to twice the limit for it.
  static std::size_t expectedEvents(const CommandList& commands) {
    std::vector<std::size_t> counts{0};
    commands.forEach([&counts](std::size_t, const Command& command) {
      switch (command.kind) {
        case CommandKind::Note:
        case CommandKind::Rest:
          ++counts.back();
          break;
        case CommandKind::RepeatOpen:
          counts.push_back(0);
          break;
        case CommandKind::RepeatClose: {
          const std::size_t body = counts.back() * static_cast<std::size_t>(command.value);
          counts.pop_back();
          counts.back() = std::min(kMaxEventsPerChannel + 1, counts.back() + body);
          break;
        }
        default:
          break;
      }
    });
    return std::min(kMaxEventsPerChannel + 1, counts.front());
  }

  bool meaningful(CommandKind kind) const {
    // The table is indexed by the channel's enum value, so the order of the two must agree.
    return commandInfo(kind).meaningful[static_cast<std::size_t>(channel_)];
  }

  void execute(const Command& command) {
    switch (command.kind) {
      case CommandKind::Note:
        playNote(command);
        break;
      case CommandKind::Rest:
        playRest(command);
        break;
      case CommandKind::Tie:
        tie(command);
        break;
      case CommandKind::Slur:
        slur(command);
        break;
      case CommandKind::DefaultLength:
        state_.defaultLength = resolve(command.length);
        break;
      case CommandKind::Octave:
        state_.octave = command.value;
        break;
      case CommandKind::OctaveUp:
        shiftOctave(command, model_.octaveReversed ? -1 : 1);
        break;
      case CommandKind::OctaveDown:
        shiftOctave(command, model_.octaveReversed ? 1 : -1);
        break;
      case CommandKind::Tempo:
        state_.tempo = command.value;
        break;
      case CommandKind::Volume:
        state_.volume = command.value;
        state_.envelope = {};
        break;
      case CommandKind::Envelope:
        if (meaningful(command.kind)) state_.envelope = static_cast<std::uint8_t>(command.value);
        break;
      case CommandKind::Tone:
        if (meaningful(command.kind)) state_.tone = command.value;
        break;
      case CommandKind::DutyEnvelope:
        if (!meaningful(command.kind)) break;
        state_.dutyEnvelope = numberOrNone(command);
        break;
      case CommandKind::Vibrato:
        if (!meaningful(command.kind)) break;
        state_.vibrato = numberOrNone(command);
        break;
      case CommandKind::Arpeggio:
        if (!meaningful(command.kind)) break;
        state_.arpeggio = numberOrNone(command);
        break;
      case CommandKind::Sweep:
        if (!meaningful(command.kind)) break;
        state_.sweep = numberOrNone(command);
        break;
      case CommandKind::Level:
        state_.level = command.value;
        break;
      case CommandKind::Glide:
        if (meaningful(command.kind)) state_.glide = command.value;
        break;
      case CommandKind::Slide:
        if (meaningful(command.kind)) state_.slide = command.value;
        break;
      case CommandKind::EarlyRelease:
        state_.earlyRelease = command.value;
        break;
      case CommandKind::Detune:
        if (meaningful(command.kind)) state_.detune = command.value;
        break;
      case CommandKind::PitchEnvelope:
        if (!meaningful(command.kind)) break;
        state_.pitchEnvelope = numberOrNone(command);
        break;
      case CommandKind::Gate:
        state_.gate = command.value;
        break;
      case CommandKind::Transpose:
        state_.transpose = command.value;
        break;
      case CommandKind::LoopPoint:
        result_.loopEvent = result_.events.size();
        result_.loopStart = now_;
        result_.loopLocation = command.location;
        // Nothing before the loop point reaches over it: every later pass
        // starts afresh there, so the note before it keeps its gate.
        if (state_.slurPending) {
          diagnostics_.warning(state_.slurLocation,
                               "a slur does not reach over the loop point 'L'; the note after "
                               "it starts anew");
          result_.events.back().slursIntoNext = false;
        }
        state_.canTie = false;
        state_.slurPending = false;
        break;
      case CommandKind::RepeatOpen:
      case CommandKind::RepeatBreak:
      case CommandKind::RepeatClose:
        break;
    }
  }

  // What `@p`, `@t`, `@m`, `@n` and `@h` name: a number, or without one none.
  static std::optional<std::uint8_t> numberOrNone(const Command& command) {
    if (command.value == kNoPitchEnvelope) return std::nullopt;
    return static_cast<std::uint8_t>(command.value);
  }

  void shiftOctave(const Command& command, int step) {
    const int octave = state_.octave + step;
    if (octave < kLowestOctave || octave > kHighestOctave) {
      diagnostics_.error(command.location,
                         step > 0 ? "the octave goes above 7" : "the octave goes below 0");
      // The octave stays as it was, so the notes that follow remain in range.
      return;
    }
    state_.octave = octave;
  }

  // A note's own length, with `c.` taking the default length's value.
  Length resolve(const Length& length) const {
    if (length.unit != Length::Unit::Default) return length;
    Length resolved = state_.defaultLength;
    if (resolved.unit == Length::Unit::NoteValue) resolved.dots += length.dots;
    return resolved;
  }

  // Most notes repeat the length and tempo of the one before: the last
  // answer is kept.
  Rational frames(const Length& written) {
    const Length length = resolve(written);
    if (length.unit == Length::Unit::Frames) return Rational(length.value);
    if (length.value != lastLength_.value || length.dots != lastLength_.dots ||
        state_.tempo != lastTempo_) {
      // A repeat may switch between a few lengths and tempos many times, and
      // one with many dots costs the slow arithmetic: each is worked out once.
      const auto key = std::make_tuple(state_.tempo, length.value, length.dots);
      auto known = knownFrames_.find(key);
      if (known == knownFrames_.end()) {
        known = knownFrames_
                    .emplace(key, noteValueFrames(state_.tempo, length.value, length.dots,
                                                  model_.region))
                    .first;
      }
      lastFrames_ = known->second;
      lastLength_ = length;
      lastTempo_ = state_.tempo;
    }
    return lastFrames_;
  }

  void playNote(const Command& command) {
    const Rational length = frames(command.length);
    const int number = 12 * state_.octave + command.value + state_.transpose;
    if (state_.slurPending) {
      state_.slurPending = false;
      TimedEvent& previous = result_.events.back();
      // A change of volume, envelope or tone between the two needs an event
      // of its own to reach the driver; without one the slur is a tie.
      if (previous.noteNumber == number && !soundChangedSince(previous, chordOf(command))) {
        previous.slursIntoNext = false;
        advance(length);
        return;
      }
      append(TimedEvent::Kind::Note, command, length, number);
      result_.events.back().slurred = true;
      return;
    }
    append(TimedEvent::Kind::Note, command, length, number);
  }

  bool soundChangedSince(const TimedEvent& previous, const Chord& chord) const {
    return previous.volume != state_.volume || previous.envelope != state_.envelope ||
           previous.tone != state_.tone || previous.pitchEnvelope != state_.pitchEnvelope ||
           previous.detune != state_.detune || previous.dutyEnvelope != state_.dutyEnvelope ||
           previous.vibrato != state_.vibrato || previous.arpeggio != state_.arpeggio ||
           previous.chord != chord || previous.sweep != state_.sweep ||
           previous.level != state_.level;
  }

  // A chord means something on the tone channels only.
  Chord chordOf(const Command& command) const {
    return meaningful(CommandKind::Arpeggio) ? command.chord : Chord{};
  }

  void playRest(const Command& command) {
    if (state_.slurPending) {
      diagnostics_.warning(state_.slurLocation,
                           "a slur before a rest has no note to reach; the note before it keeps "
                           "its gate");
      state_.slurPending = false;
      // The flag was set when the slur was read, before it was known what follows; it has to be
      // taken back, as a rest cannot be slurred into.
      result_.events.back().slursIntoNext = false;
    }
    append(TimedEvent::Kind::Rest, command, frames(command.length), 0);
  }

  void tie(const Command& command) {
    // append() sets canTie for notes and rests alike, so a rest can be lengthened too. It is clear
    // at the channel's start and after a loop point.
    if (!state_.canTie) {
      diagnostics_.error(command.location, "'^' has no note or rest before it to lengthen");
      return;
    }
    // No event is added: the next one just starts later, which lengthens the last.
    advance(frames(command.length));
  }

  void slur(const Command& command) {
    // canTie must be tested first: it guarantees an event, without which back() would be invalid.
    if (!state_.canTie || result_.events.back().kind != TimedEvent::Kind::Note) {
      diagnostics_.error(command.location, "'&' has no note before it to slur from");
      return;
    }
    result_.events.back().slursIntoNext = true;
    state_.slurPending = true;
    state_.slurLocation = command.location;
  }

  void append(TimedEvent::Kind kind, const Command& command, const Rational& length, int number) {
    TimedEvent& event = result_.events.emplace_back();
    event.kind = kind;
    event.location = command.location;
    event.characters = command.characters;
    event.start = now_;
    event.tempo = state_.tempo;
    event.noteNumber = number;
    event.gate = state_.gate;
    event.volume = state_.volume;
    event.envelope = state_.envelope;
    event.pitchEnvelope = state_.pitchEnvelope;
    event.dutyEnvelope = state_.dutyEnvelope;
    event.vibrato = state_.vibrato;
    event.arpeggio = state_.arpeggio;
    event.sweep = state_.sweep;
    event.level = static_cast<std::int8_t>(state_.level);
    event.glide = static_cast<std::uint8_t>(state_.glide);
    event.slide = static_cast<std::uint8_t>(state_.slide);
    if (kind == TimedEvent::Kind::Note) event.chord = chordOf(command);
    event.detune = static_cast<std::int8_t>(state_.detune);
    event.earlyRelease = static_cast<std::uint8_t>(state_.earlyRelease);
    event.tone = state_.tone;
    state_.canTie = true;
    advance(length);
    if (result_.events.size() > kMaxEventsPerChannel) reportTooManyEvents(command);
  }

  // Apart from the path of every event, which stays small without it.
  [[gnu::cold]] void reportTooManyEvents(const Command& command) {
    diagnostics_.error(command.location,
                       channelName() + " plays more than " + std::to_string(kMaxEventsPerChannel) +
                           " notes and rests" + unrolledNote() + "; no NSF holds that many");
    tooManyEvents_ = true;
  }

  void advance(const Rational& length) { now_ += length; }

  const SongModel& model_;
  Channel channel_;
  Diagnostics& diagnostics_;
  PlayState state_;
  // The time since the channel's start, kept as a fraction so that rounding does not add up: at
  // tempo 130 a quarter lasts 14400 / 520 = 360/13 frames, about 27.69.
  Rational now_;
  TimedChannel result_;
  // Note value 0 and tempo 0 stand for "nothing kept yet": noteValueFrames() divides by both, so
  // no usable length can match them.
  Length lastLength_{Length::Unit::NoteValue, 0, 0};
  int lastTempo_ = 0;
  Rational lastFrames_;
  std::map<std::tuple<int, std::int32_t, std::uint8_t>, Rational> knownFrames_;
  bool repeated_ = false;  // some repeat has been passed through more than once
  bool tooManyEvents_ = false;
};

}  // namespace

Rational framesPerSecond(driver::Region region) {
  return region == driver::Region::Pal ? Rational(50007, kPalFramesDenominator) : Rational(60);
}

Rational noteValueFrames(int tempo, int noteValue, int dots, driver::Region region) {
  // A dotted length is the plain one times 2 - 1/2^dots: worked out in a few
  // steps rather than one for each dot, which would be slow for hundreds.
  constexpr int kShiftStep = 62;
  Rational lastDot(1);
  for (int left = dots; left > 0; left -= kShiftStep) {
    lastDot = lastDot * Rational(1, std::int64_t{1} << std::min(left, kShiftStep));
  }
  const bool pal = region == driver::Region::Pal;
  const Rational plain(pal ? kPalFramesPerQuarterMinute : kNtscFramesPerQuarterMinute,
                       (pal ? kPalFramesDenominator : 1) * tempo * noteValue);
  return dots == 0 ? plain : plain * (Rational(2) - lastDot);
}

namespace {

// "45", "45.5", "13.53": frames to two decimals at most, for messages.
std::string framesText(const Rational& frames) {
  // Expects a length of 0 or more. 13.528 becomes 1353 hundredths and prints as "13.53"; 45.5
  // becomes 4550, whose rest "50" loses its last zero.
  const std::int64_t hundredths = (frames * Rational(100)).roundNearest();
  std::string text = std::to_string(hundredths / 100);
  if (const std::int64_t rest = hundredths % 100; rest != 0) {
    // Appended: GCC 12 at -O3 warns falsely (-Wrestrict) about "." + std::string.
    text += '.';
    // Keeps the tenths place: a rest of 5 must read ".05", not ".5".
    if (rest < 10) text += '0';
    text += std::to_string(rest);
    if (text.back() == '0') text.pop_back();
  }
  return text;
}

std::string channelName(Channel channel) { return std::string(1, channelLetter(channel)); }

// In a song that loops, channels whose passes differ in length drift apart
// pass by pass, and a channel that does not loop falls silent for good:
// either is allowed, but seldom meant.
void warnOfUnequalLengths(const TimedSong& song, Diagnostics& diagnostics) {
  // A loop point with no event after it repeats nothing and counts as no loop.
  const auto loops = [&](Channel channel) {
    const TimedChannel& timed = song[static_cast<std::size_t>(channel)];
    return timed.loopEvent && *timed.loopEvent < timed.events.size();
  };
  // The first looping channel is the yardstick for the others, so a channel gets one warning at
  // most and not one for every pair.
  std::optional<Channel> firstLoop;
  for (Channel channel : kAllChannels) {
    if (loops(channel)) {
      firstLoop = channel;
      break;
    }
  }
  if (!firstLoop) return;
  const TimedChannel& first = song[static_cast<std::size_t>(*firstLoop)];
  const Rational firstPass = first.end - first.loopStart;
  for (Channel channel : kAllChannels) {
    const TimedChannel& timed = song[static_cast<std::size_t>(channel)];
    // A channel without notes or rests is unused and has nothing to drift.
    if (timed.events.empty() || channel == *firstLoop) continue;
    if (!loops(channel)) {
      // Points at the channel's last event, after which the silence begins.
      diagnostics.warning(timed.events.back().location,
                          "channel " + channelName(channel) + " does not loop: it falls silent " +
                              "after " + framesText(timed.end) + " frames while channel " +
                              channelName(*firstLoop) + " loops");
      continue;
    }
    const Rational pass = timed.end - timed.loopStart;
    // Compared exactly, while the message rounds to hundredths, so two passes that differ very
    // little may read the same there.
    if (pass != firstPass) {
      diagnostics.warning(timed.loopLocation, "channel " + channelName(channel) + "'s loop lasts " +
                                                  framesText(pass) + " frames a pass, channel " +
                                                  channelName(*firstLoop) + "'s " +
                                                  framesText(firstPass) + ": they drift apart");
    }
  }
}

}  // namespace

TimedSong timeSong(SongModel& model, Diagnostics& diagnostics) {
  TimedSong song;
  for (Channel channel : kAllChannels) {
    song[static_cast<std::size_t>(channel)] = ChannelTimer(model, channel, diagnostics).run();
    model.score(channel).commands = CommandList();
  }
  warnOfUnequalLengths(song, diagnostics);
  return song;
}

}  // namespace tambrel::mml
