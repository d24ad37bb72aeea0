#include "song_encoder.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

#include "byte_code.hpp"
#include "loop_timing.hpp"
#include "track_calls.hpp"
#include "track_commands.hpp"

namespace tambrel::driver {

namespace bc = byte_code;

namespace {

bool isTonal(Voice voice) {
  return voice == Voice::Pulse1 || voice == Voice::Pulse2 || voice == Voice::Triangle;
}

// A track's events with none longer than the driver's 16-bit counters allow,
// and the loop point's index among them. An event of a loop may start a
// frame late in some passes: from which accumulator value on, for each.
struct PlayableTrack {
  // The track's own events when they all fit as they are, else `cutEvents`.
  std::span<const Event> events;
  std::vector<Event> cutEvents;
  std::vector<std::optional<std::uint32_t>> lateFrom;  // empty: none starts late
  std::optional<std::size_t> loopEvent;
  std::optional<std::uint32_t> endLateFrom;  // the pass's end, for a loop

  std::optional<std::uint32_t> lateAt(std::size_t index) const {
    if (index == events.size()) return endLateFrom;
    return lateFrom.empty() ? std::nullopt : lateFrom[index];
  }
};

// Whether the driver plays the event as it is, without cutting it.
bool fitsAsItIs(const Event& event) {
  return event.frames >= 1 && event.frames <= bc::kMaxEventFrames && event.gateFrames >= 1 &&
         event.gateFrames <= event.frames;
}

// Each event of the loop as long as it is in a pass whose events all start
// on time, floor(offset) frames after the pass's start, and from which
// accumulator value on it starts a frame late.
Track relaidLoop(const Track& track, const LoopTiming& timing, PlayableTrack& playable) {
  Track relaid = track;
  const Loop& loop = *track.loop;
  const std::size_t first = loop.firstEvent;
  std::vector<FrameTime> offsets = loop.eventOffsets;
  // Without exactly one offset for each event of the loop, the offsets are summed from the whole
  // frame counts instead.
  if (offsets.size() != track.events.size() - first) {
    offsets.clear();
    std::uint64_t frames = 0;
    for (std::size_t i = first; i < track.events.size(); ++i) {
      offsets.push_back({frames, 1});
      frames += track.events[i].frames;
    }
  }
  // The pass's length goes in as one more offset, so that the last event's length and the loop's
  // end come from the same subtraction as the others.
  offsets.push_back(loop.passLength);
  std::vector<std::uint64_t> starts;
  playable.lateFrom.assign(track.events.size(), std::nullopt);
  for (std::size_t j = 0; j < offsets.size(); ++j) {
    const std::uint64_t whole = offsets[j].num / std::max<std::uint64_t>(offsets[j].den, 1);
    // With the loop's start at 0, a pass of 3 frames and events at 0 and 3/2, the offset 3/2 gives
    // 0 here: late whatever the accumulator holds. Its start becomes 1 + 1 = 2, so the starts are
    // 0, 2 and 3, the lengths 2 and 1, and no late mark is left.
    std::optional<std::uint32_t> late = timing.lateFrom(offsets[j]);
    // A frame late in every pass is a frame later.
    const bool always = late == 0u;
    if (always) late.reset();
    starts.push_back(whole + (always ? 1 : 0));
    if (first + j < track.events.size()) {
      playable.lateFrom[first + j] = late;
    } else {
      playable.endLateFrom = late;
    }
  }
  for (std::size_t j = 0; j + 1 < starts.size(); ++j) {
    // The compiler makes no event of a loop shorter than a frame in any pass.
    relaid.events[first + j].frames =
        static_cast<std::uint32_t>(std::max<std::uint64_t>(starts[j + 1] - starts[j], 1));
  }
  return relaid;
}

PlayableTrack playableTrack(const Track& track, Voice voice) {
  PlayableTrack playable;
  // Only a loop is relaid; a track without one is read where it is, and
  // copied only when some event has to be cut.
  Track relaid;
  const Track* source = &track;
  if (track.loop && track.loop->firstEvent < track.events.size()) {
    relaid = relaidLoop(track, loopTiming(*track.loop), playable);
    source = &relaid;
  } else if (std::ranges::all_of(track.events, fitsAsItIs)) {
    playable.events = track.events;
    return playable;
  } else {
    playable.lateFrom.assign(track.events.size(), std::nullopt);
  }
  std::vector<std::optional<std::uint32_t>> lateFrom;
  lateFrom.reserve(source->events.size());
  playable.cutEvents.reserve(source->events.size());
  for (std::size_t i = 0; i < source->events.size(); ++i) {
    if (track.loop && track.loop->firstEvent == i) playable.loopEvent = playable.cutEvents.size();
    const Event& event = source->events[i];
    std::uint32_t frames = std::max<std::uint32_t>(event.frames, 1);
    std::uint32_t gate = std::clamp<std::uint32_t>(event.gateFrames, 1, frames);
    bool first = true;
    while (frames > 0) {
      Event part = event;
      part.frames = std::min(frames, bc::kMaxEventFrames);
      if (!first) {
        // The rest of a long note holds its sound without a new attack; a
        // sample is never restarted, and past the gate it is silence.
        const bool sounds = event.kind == Event::Kind::Note && gate > 0 && voice != Voice::Dpcm;
        part.kind = sounds ? Event::Kind::Note : Event::Kind::Rest;
        part.slur = true;
      }
      part.gateFrames = std::min(gate, part.frames);
      playable.cutEvents.push_back(part);
      // The parts of an event start late together.
      lateFrom.push_back(playable.lateFrom[i]);
      frames -= part.frames;
      gate -= part.gateFrames;
      first = false;
    }
  }
  playable.lateFrom = std::move(lateFrom);
  playable.events = playable.cutEvents;
  return playable;
}

class ByteWriter {
 public:
  // Keeps a reference to the vector, so bytes appended here and bytes patched through `data` share
  // one buffer even after it reallocates. Values are cut to their low byte, which late() relies
  // on, and words go low byte first.
  explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  void byte(unsigned value) { out_.push_back(static_cast<std::uint8_t>(value)); }
  void word(unsigned value) {
    byte(value & 0xFF);
    byte((value >> 8) & 0xFF);
  }
  std::size_t size() const { return out_.size(); }

 private:
  std::vector<std::uint8_t>& out_;
};

// Pitches of the tone channels, the most used first, indexed by a note byte.
std::map<std::uint16_t, std::uint8_t> pitchTable(
    const std::array<PlayableTrack, kVoiceCount>& tracks) {
  // Counted by timer period, an array rather than a map: a look-up for every note.
  std::vector<std::size_t> uses(0x800, 0);
  for (std::size_t v = 0; v < kVoiceCount; ++v) {
    if (!isTonal(static_cast<Voice>(v))) continue;
    for (const Event& event : tracks[v].events) {
      if (event.kind == Event::Kind::Note) ++uses[event.pitch & 0x7FF];
    }
  }
  std::vector<std::pair<std::size_t, std::uint16_t>> byUse;
  for (std::size_t pitch = 0; pitch < uses.size(); ++pitch) {
    if (uses[pitch] > 0) byUse.emplace_back(uses[pitch], static_cast<std::uint16_t>(pitch));
  }
  std::stable_sort(byUse.begin(), byUse.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::map<std::uint16_t, std::uint8_t> table;
  for (std::size_t i = 0; i < byUse.size() && i < bc::kPitchTableSize; ++i) {
    table[byUse[i].second] = static_cast<std::uint8_t>(i);
  }
  return table;
}

// A sound as the settings hold it: an envelope's number with this flag, or
// a constant volume.
constexpr unsigned kEnvelopeFlag = 0x100;

// What one instrument command sets at once: the duty envelope, the tone as
// the driver keeps it (the pulse's duty bits, the noise's mode bit; 0 on
// the triangle, which has neither), the volume or envelope and the pitch
// envelope, as TrackEncoder's settings name them.
struct Instrument {
  unsigned duty = 0, tone = 0, sound = 0, pitch = 0;
  auto operator<=>(const Instrument&) const = default;
};

// Where a track sets two or more of an instrument's values by their own
// commands: its bytes [start, end), which the instrument can stand for.
struct InstrumentUse {
  Instrument instrument;
  std::size_t start, end;
};

// The instruments of a song, by their number in the table after the header.
struct Instruments {
  std::map<Instrument, unsigned> numbers;
};

std::uint32_t loopDenominator(const Song& song, std::size_t voice) {
  const std::optional<Loop>& loop = song.tracks[voice].loop;
  return loop ? loopTiming(*loop).denominator : 1;
}

struct TrackContext {
  Voice voice;
  const Song& song;
  // Each timer period's index in the pitch table, -1 for one not in it: a
  // look-up for every note.
  const std::array<std::int16_t, 0x800>& pitchIndex;
  const std::map<int, SamplePlacement>& samples;
  std::uint32_t loopDenominator;               // of the loop's accumulator, 1 without a loop
  std::vector<InstrumentUse>& instrumentUses;  // noted as the track is encoded
};

bool hasEnvelope(const Song& song, const Event& event) {
  if (!event.envelope) return false;
  const auto found = song.envelopes.find(*event.envelope);
  return found != song.envelopes.end() && !found->second.levels.empty();
}

// As with hasEnvelope, this and hasPitchEnvelope have to match the tests in encodeSongData; an
// envelope they turn down is replaced by the value for none, $FF.
bool hasDutyEnvelope(const Song& song, const Event& event) {
  if (!event.dutyEnvelope || *event.dutyEnvelope >= 64) return false;
  const auto found = song.dutyEnvelopes.find(*event.dutyEnvelope);
  return found != song.dutyEnvelopes.end() && !found->second.levels.empty();
}

bool hasArpeggio(const Song& song, const Event& event) {
  if (!event.arpeggio || *event.arpeggio >= 128) return false;
  const auto found = song.arpeggios.find(*event.arpeggio);
  return found != song.arpeggios.end() && !found->second.offsets.empty();
}

bool hasPitchEnvelope(const Song& song, const Event& event) {
  if (!event.pitchEnvelope || *event.pitchEnvelope >= 64) return false;
  const auto found = song.pitchEnvelopes.find(*event.pitchEnvelope);
  return found != song.pitchEnvelopes.end() && !found->second.offsets.empty();
}

const Vibrato* vibratoOf(const Song& song, const Event& event) {
  if (!event.vibrato || *event.vibrato >= 64) return nullptr;
  const auto found = song.vibratos.find(*event.vibrato);
  if (found == song.vibratos.end() || found->second.depthCents == 0) return nullptr;
  return &found->second;
}

// The vibrato's step for a note of this timer, in timer steps a frame (8.8,
// negative: upwards first): its offset at the swing's peak is the depth in
// cents of this note, half way between the depths up and down, so that
// every note swings by the same interval.
unsigned vibratoStep(const Vibrato& vibrato, std::uint16_t timer) {
  const double cents = vibrato.depthCents / 1200.0;
  const double peak = (timer + 1.0) * (std::exp2(cents) - std::exp2(-cents)) / 2;
  const long step = std::lround(peak * 256 / std::max<int>(vibrato.quarterFrames, 1));
  return static_cast<unsigned>(-std::clamp<long>(step, 0, 0x7FFF)) & 0xFFFF;
}

// One part of an envelope as written: its values, then a jump back to one
// of them.
struct EnvelopePart {
  std::vector<std::uint8_t> values;
  std::size_t jumpTo;
};

// Following a jump costs the driver several times a value's step, so the
// values that a part repeats from `loop` on (a held last value repeats
// alone) are written out again up to this many, and it follows one a few
// frames at most.
constexpr std::size_t kRepeatedValues = 8;

EnvelopePart repeatedPart(std::span<const std::uint8_t> values, std::size_t loop) {
  EnvelopePart part{{values.begin(), values.end()}, loop};
  while (part.values.size() - loop < kRepeatedValues) {
    part.values.insert(part.values.end(), values.begin() + std::ptrdiff_t(loop), values.end());
  }
  return part;
}

// A volume, duty, pitch or arpeggio envelope as the driver reads it: the address of
// its release part (0: none), then its values up to that part and a jump
// to its loop point (or its last value), then the release part and a jump
// to its last value. Its table points past the release's address, where
// the driver finds it again at the gate.
struct SteppedEnvelope {
  int number;
  std::vector<std::uint8_t> values;
  std::optional<std::size_t> loopIndex, releaseIndex;
  std::uint8_t jump;

  std::size_t split() const {
    if (!releaseIndex || *releaseIndex == 0 || *releaseIndex >= values.size()) return values.size();
    return *releaseIndex;
  }
  EnvelopePart sustain() const {
    const std::size_t end = split();
    return repeatedPart(std::span(values).first(end),
                        loopIndex ? std::min(*loopIndex, end - 1) : end - 1);
  }
  std::optional<EnvelopePart> release() const {
    const std::size_t end = split();
    if (end == values.size()) return std::nullopt;
    return repeatedPart(std::span(values).subspan(end), values.size() - 1 - end);
  }
  std::size_t size() const {
    const std::optional<EnvelopePart> tail = release();
    return 2 + sustain().values.size() + 3 + (tail ? tail->values.size() + 3 : 0);
  }

  void write(ByteWriter& out, unsigned base) const;
};

// The byte-code of one track; a command only where a value changes. A loop
// point is reached from two states, the first arrival and the track's end:
// the commands that only the first arrival needs go before the loop target,
// so that the passes after the first skip them.
class TrackEncoder {
 public:
  TrackEncoder(const TrackContext& context, std::vector<std::uint8_t>& out)
      : context_(context), out_(out), known_(initialState(context.voice)) {}

  // Returns the offset of the loop target in `out`.
  std::optional<std::size_t> encode(const PlayableTrack& track) {
    return run(track, valuesAtEnd(track));
  }

 private:
  // Values that the driver holds for a track; none: unknown, or not wanted.
  struct Settings {
    std::optional<unsigned> tone, sound, pitch, duty, vibrato, vibratoStep, arpeggio, arpeggioNote;
    std::optional<std::uint32_t> gate, length;

    Settings sharedWith(const Settings& other) const {
      Settings shared;
      if (vibrato == other.vibrato) shared.vibrato = vibrato;
      if (vibratoStep == other.vibratoStep) shared.vibratoStep = vibratoStep;
      if (arpeggio == other.arpeggio) shared.arpeggio = arpeggio;
      if (arpeggioNote == other.arpeggioNote) shared.arpeggioNote = arpeggioNote;
      if (tone == other.tone) shared.tone = tone;
      if (pitch == other.pitch) shared.pitch = pitch;
      if (duty == other.duty) shared.duty = duty;
      if (sound == other.sound) shared.sound = sound;
      if (gate == other.gate) shared.gate = gate;
      if (length == other.length) shared.length = length;
      return shared;
    }
    bool complete() const {
      return tone && sound && pitch && duty && vibrato && vibratoStep && arpeggio && arpeggioNote &&
             gate && length;
    }
    // The values still unknown here taken from `other`.
    void fillFrom(const Settings& other) {
      if (!tone) tone = other.tone;
      if (!sound) sound = other.sound;
      if (!pitch) pitch = other.pitch;
      if (!duty) duty = other.duty;
      if (!vibrato) vibrato = other.vibrato;
      if (!vibratoStep) vibratoStep = other.vibratoStep;
      if (!arpeggio) arpeggio = other.arpeggio;
      if (!arpeggioNote) arpeggioNote = other.arpeggioNote;
      if (!gate) gate = other.gate;
      if (!length) length = other.length;
    }
    // The wanted values that `other` already holds.
    Settings heldBy(const Settings& other) const {
      Settings held;
      if (vibrato && vibrato == other.vibrato) held.vibrato = vibrato;
      if (vibratoStep && vibratoStep == other.vibratoStep) held.vibratoStep = vibratoStep;
      if (arpeggio && arpeggio == other.arpeggio) held.arpeggio = arpeggio;
      if (arpeggioNote && arpeggioNote == other.arpeggioNote) held.arpeggioNote = arpeggioNote;
      if (tone && tone == other.tone) held.tone = tone;
      if (pitch && pitch == other.pitch) held.pitch = pitch;
      if (duty && duty == other.duty) held.duty = duty;
      if (sound && sound == other.sound) held.sound = sound;
      if (gate && gate == other.gate) held.gate = gate;
      if (length && length == other.length) held.length = length;
      return held;
    }
  };

  // The values in force at the track's end, as a pass without the loop's
  // knowledge leaves them: each the last that an event since the loop point
  // wants (a duty always comes with its tone), else the driver's initial
  // one, or none after a loop point, where two states meet. Read from the
  // end, most are found within a few events.
  Settings valuesAtEnd(const PlayableTrack& track) const {
    const bool loops = track.loopEvent && *track.loopEvent < track.events.size();
    const std::size_t first = loops ? *track.loopEvent : 0;
    Settings found;
    for (std::size_t i = track.events.size(); i > first && !found.complete(); --i) {
      const Event& event = track.events[i - 1];
      if (mayAdd(found, event)) found.fillFrom(wantedBy(event));
    }
    if (!loops) found.fillFrom(initialState(context_.voice));
    return found;
  }

  // Whether wantedBy(event) holds a value that `found` lacks: the same tests
  // as there, without its look-ups of envelopes.
  bool mayAdd(const Settings& found, const Event& event) const {
    const Voice voice = context_.voice;
    if (!found.length) return true;
    if (voice == Voice::Dpcm || !sounds(event)) return false;
    if (voice != Voice::Triangle && (!found.tone || !found.duty)) return true;
    if (!found.sound || !found.gate || !found.pitch) return true;
    if (event.sweep != 0) return !found.vibrato || !found.arpeggio;
    if (!isTonal(voice)) return false;
    return !found.vibrato || !found.arpeggio || (event.vibrato && !found.vibratoStep) ||
           (event.arpeggio && !found.arpeggioNote);
  }

  static constexpr std::uint32_t kFullGate = 0;  // the note sounds its whole length
  static constexpr unsigned kNoVibrato = 0;      // else its delay x 256 + its quarter

  // What the driver's init sets up.
  static Settings initialState(Voice voice) {
    Settings known;
    known.gate = kFullGate;
    known.sound = bc::kInitialVolume;
    known.pitch = bc::kNoPitchEnvelope;
    known.duty = bc::kNoDutyEnvelope;
    known.vibrato = kNoVibrato;
    known.vibratoStep = 0;
    known.arpeggio = bc::kNoArpeggio;
    known.arpeggioNote = 0;
    if (voice == Voice::Pulse1 || voice == Voice::Pulse2) known.tone = bc::kInitialPulseTone;
    if (voice == Voice::Noise) known.tone = bc::kInitialNoiseTone;
    return known;
  }

  std::optional<std::size_t> run(const PlayableTrack& track, const Settings& atEnd) {
    std::optional<std::size_t> loopOffset;
    for (std::size_t i = 0; i < track.events.size(); ++i) {
      const Event& event = track.events[i];
      const Settings wanted = wantedBy(event);
      if (track.loopEvent == i) {
        apply(wanted.heldBy(atEnd));
        loopOffset = out_.size();
        known_ = known_.sharedWith(atEnd);
      }
      apply(wanted);
      if (isTonal(context_.voice) && sounds(event)) {
        if (track.loopEvent == i) sweepMayRun_ = sweepMayRun_ || sweeps(track);
        sweep(event);
        // No slide reaches over the loop point, which two notes come to.
        if (track.loopEvent == i) {
          previousPitch_.reset();
          slideMayRun_ = slideMayRun_ || slides(track);
        }
        slide(event);
      }
      // The event's length depends on whether the next one starts late.
      late(track.lateAt(i + 1));
      play(event);
    }
    out_.byte(bc::kEnd);
    return loopOffset;
  }

  static bool sweeps(const PlayableTrack& track) {
    return std::ranges::any_of(track.events, [](const Event& event) { return event.sweep != 0; });
  }

  // A note with a sweep sets it up afresh, as its pitch is written whole;
  // the next note without one turns it off.
  void sweep(const Event& event) {
    if (context_.voice == Voice::Triangle || (event.sweep == 0 && !sweepMayRun_)) return;
    out_.byte(bc::kExtended);
    out_.byte(bc::kSweep);
    out_.byte(event.sweep);
    sweepMayRun_ = event.sweep != 0;
  }

  static bool slides(const PlayableTrack& track) {
    return std::ranges::any_of(track.events, [](const Event& event) {
      return event.glideFrames > 0 || event.slideCents > 0;
    });
  }

  // The slide into a note from the pitch of the one before, when it has one;
  // else the end of one that may still run (and at the loop point, where the
  // pass before may have left one).
  void slide(const Event& event) {
    const unsigned pitch = event.pitch & 0x7FF;
    unsigned frames = 0;
    long offset = 0;
    if (previousPitch_ && event.sweep == 0) {
      offset = static_cast<long>(*previousPitch_) - static_cast<long>(pitch);
      if (event.glideFrames > 0) {
        frames = event.glideFrames;
      } else if (event.slideCents > 0) {
        const double cents = std::abs(1200 * std::log2((*previousPitch_ + 1.0) / (pitch + 1.0)));
        frames = static_cast<unsigned>(std::clamp(std::ceil(cents / event.slideCents), 1.0, 255.0));
      }
    }
    previousPitch_ = pitch;
    if (frames == 0 || offset == 0) {
      if (slideMayRun_) {
        out_.byte(bc::kSlide);
        out_.byte(0);
      }
      slideMayRun_ = false;
      return;
    }
    // The offset in 12.4 fixed point goes to 0 in `frames` equal steps.
    const long step = std::lround(-16.0 * static_cast<double>(offset) / frames);
    out_.byte(bc::kSlide);
    out_.byte(frames);
    // Plus half a step, so that the driver rounds by its shift alone.
    out_.word(static_cast<unsigned>(16 * offset + 8) & 0xFFFF);
    out_.word(static_cast<unsigned>(std::clamp<long>(step, -32768, 32767)) & 0xFFFF);
    slideMayRun_ = true;
  }

  void late(std::optional<std::uint32_t> phase) {
    if (!phase) return;
    // The driver keeps its accumulator less the denominator, below 0.
    const std::uint32_t denominator = context_.loopDenominator;
    // The subtraction wraps to a negative number in two's complement. A phase lies from 1 to
    // denominator - 1, as relaidLoop has removed 0, so the bytes dropped for a small denominator
    // are all $FF. With phase 400 of 1000 the value is -600, or $FDA8, written as $8A $A8 $FD.
    const std::optional<std::uint32_t> from = *phase - denominator;
    if (denominator <= 0x100) {
      out_.byte(bc::kLate8);
      out_.byte(*from);
    } else if (denominator <= 0x10000) {
      out_.byte(bc::kLate16);
      out_.word(*from);
    } else {
      out_.byte(bc::kLate32);
      out_.word(*from & 0xFFFF);
      out_.word(*from >> 16);
    }
  }

  // A sample note with no placement, or with a number too large for a note byte, counts as silent,
  // and play() writes a rest for it.
  bool sounds(const Event& event) const {
    if (event.kind != Event::Kind::Note) return false;
    if (context_.voice != Voice::Dpcm) return true;
    return event.pitch <= bc::kNoteLast && context_.samples.contains(event.pitch);
  }

  Settings wantedBy(const Event& event) const {
    Settings wanted;
    wanted.length = event.frames;
    const Voice voice = context_.voice;
    if (!sounds(event) || voice == Voice::Dpcm) return wanted;
    if (voice != Voice::Triangle) {
      wanted.tone = event.tone & (voice == Voice::Noise ? 1u : 3u);
      wanted.duty =
          hasDutyEnvelope(context_.song, event) ? *event.dutyEnvelope : bc::kNoDutyEnvelope;
    }
    wanted.sound = hasEnvelope(context_.song, event) ? kEnvelopeFlag | *event.envelope
                                                     : std::min<unsigned>(event.volume, 15);
    wanted.gate = event.gateFrames >= event.frames ? kFullGate : event.gateFrames;
    wanted.pitch =
        hasPitchEnvelope(context_.song, event) ? *event.pitchEnvelope : bc::kNoPitchEnvelope;
    // The sweep moves the timer itself: what writes it every frame would undo it.
    if (event.sweep != 0) {
      wanted.pitch = bc::kNoPitchEnvelope;
      wanted.vibrato = kNoVibrato;
      wanted.arpeggio = bc::kNoArpeggio;
      return wanted;
    }
    if (isTonal(voice)) {
      const Vibrato* vibrato = vibratoOf(context_.song, event);
      wanted.vibrato =
          vibrato ? unsigned(vibrato->delay) << 8 | std::min<unsigned>(vibrato->quarterFrames, 127)
                  : kNoVibrato;
      if (vibrato) wanted.vibratoStep = vibratoStep(*vibrato, event.pitch & 0x7FF);
      const bool arpeggio = hasArpeggio(context_.song, event);
      wanted.arpeggio = arpeggio ? *event.arpeggio : bc::kNoArpeggio;
      if (arpeggio) wanted.arpeggioNote = event.arpeggioNote;
    }
    return wanted;
  }

  // The instrument that sets the wanted duty envelope, tone, sound and pitch
  // envelope, when the voice wants all that it has of them.
  std::optional<Instrument> instrumentOf(const Settings& wanted) const {
    const Voice voice = context_.voice;
    if (voice == Voice::Dpcm || !wanted.sound || !wanted.pitch) return std::nullopt;
    if (voice == Voice::Triangle)
      return Instrument{bc::kNoDutyEnvelope, 0, *wanted.sound, *wanted.pitch};
    if (!wanted.duty || !wanted.tone) return std::nullopt;
    static constexpr std::array<unsigned, 4> kDutyBits{0x30, 0x70, 0xB0, 0xF0};
    const unsigned tone =
        voice == Voice::Noise ? (*wanted.tone & 1) << 7 : kDutyBits[*wanted.tone & 3];
    return Instrument{*wanted.duty, tone, *wanted.sound, *wanted.pitch};
  }

  // How many of the duty envelope, tone, sound and pitch envelope commands
  // the wanted values need.
  int instrumentCommands(const Settings& wanted) const {
    const bool duty = wanted.duty && wanted.duty != known_.duty;
    // A duty envelope of none leaves the tone unknown.
    const bool tone = wanted.tone &&
                      (wanted.tone != known_.tone || (duty && *wanted.duty == bc::kNoDutyEnvelope));
    return int(duty) + int(tone) + int(wanted.sound && wanted.sound != known_.sound) +
           int(wanted.pitch && wanted.pitch != known_.pitch);
  }

  // The commands of an instrument's settings, each on its own; where two or
  // more of them set an instrument's values, their place is noted, for an
  // instrument to stand for them (one read and dispatch, and the envelopes'
  // addresses without their tables), as it leaves the driver as they do.
  void applyNotingInstrument(const Settings& wanted) {
    const std::optional<Instrument> instrument = instrumentOf(wanted);
    const bool noted = instrument && instrumentCommands(wanted) >= 2;
    const std::size_t start = out_.size();
    applyInstrumentSettings(wanted);
    if (noted) context_.instrumentUses.push_back({*instrument, start, out_.size()});
  }

  // Commands for the wanted values that the driver does not hold yet.
  void apply(const Settings& wanted) {
    applyNotingInstrument(wanted);
    if (wanted.vibrato && wanted.vibrato != known_.vibrato) {
      out_.byte(bc::kExtended);
      out_.byte(bc::kVibrato);
      out_.byte(*wanted.vibrato >> 8);
      out_.byte(*wanted.vibrato & 0xFF);
    }
    if (wanted.arpeggio && wanted.arpeggio != known_.arpeggio) {
      out_.byte(bc::kExtended);
      out_.byte(bc::kArpeggio);
      out_.byte(*wanted.arpeggio);
    }
    if (wanted.arpeggioNote && wanted.arpeggioNote != known_.arpeggioNote) {
      out_.byte(bc::kArpeggioNote);
      out_.byte(*wanted.arpeggioNote);
    }
    if (wanted.vibratoStep && wanted.vibratoStep != known_.vibratoStep) {
      out_.byte(bc::kVibratoStep);
      out_.word(*wanted.vibratoStep);
    }
    if (wanted.gate && wanted.gate != known_.gate) gate(*wanted.gate);
    if (wanted.length && wanted.length != known_.length) length(*wanted.length);
    if (wanted.tone) known_.tone = wanted.tone;
    if (wanted.vibrato) known_.vibrato = wanted.vibrato;
    if (wanted.vibratoStep) known_.vibratoStep = wanted.vibratoStep;
    if (wanted.arpeggio) known_.arpeggio = wanted.arpeggio;
    if (wanted.arpeggioNote) known_.arpeggioNote = wanted.arpeggioNote;
    if (wanted.pitch) known_.pitch = wanted.pitch;
    if (wanted.sound) known_.sound = wanted.sound;
    if (wanted.gate) known_.gate = wanted.gate;
    if (wanted.length) known_.length = wanted.length;
  }

  // The commands of an instrument's settings, each on its own.
  void applyInstrumentSettings(const Settings& wanted) {
    if (wanted.duty && wanted.duty != known_.duty) {
      out_.byte(bc::kDutyEnvelope);
      out_.byte(*wanted.duty);
      // The envelope's duties have replaced the tone in the driver.
      if (*wanted.duty == bc::kNoDutyEnvelope) known_.tone.reset();
      known_.duty = wanted.duty;
    }
    if (wanted.tone && wanted.tone != known_.tone) out_.byte(bc::kTone + *wanted.tone);
    if (wanted.sound && wanted.sound != known_.sound) {
      const unsigned sound = *wanted.sound;
      const unsigned envelope = sound & 0xFF;
      if (!(sound & kEnvelopeFlag)) {
        out_.byte(bc::kVolume + sound);
      } else if (envelope < bc::kShortEnvelopes) {
        out_.byte(bc::kEnvelope + envelope);
      } else {
        out_.byte(bc::kExtended);
        out_.byte(bc::kEnvelopeAbove47);
        out_.byte(envelope);
      }
    }
    if (wanted.pitch && wanted.pitch != known_.pitch) {
      out_.byte(bc::kPitchEnvelope);
      out_.byte(*wanted.pitch);
    }
  }

  // A gate of 0 is caught first, so countForm gets no 0, whose frames - 1 would wrap. In count
  // form 300 frames are $2C $01, but 512 are $00 $01 and 256 are $00 $00.
  void gate(std::uint32_t frames) {
    if (frames == kFullGate) {
      out_.byte(bc::kFullGate);
    } else if (frames <= 0xFF) {
      out_.byte(bc::kGate8);
      out_.byte(frames);
    } else {
      out_.byte(bc::kGate16);
      out_.word(bc::countForm(frames));
    }
  }

  void length(std::uint32_t frames) {
    // Lengths 1 to 28 give $A4 to $BF, just below the envelope commands. A length of 0 would come
    // out as $A3, which is the command for tone 3; playableTrack's minimum of one frame rules that
    // out.
    if (frames <= bc::kShortLengthMax) {
      out_.byte(bc::kShortLength + frames);
    } else if (frames <= 0xFF) {
      out_.byte(bc::kLength8);
      out_.byte(frames);
    } else {
      out_.byte(bc::kLength16);
      out_.word(bc::countForm(frames));
    }
  }

  void play(const Event& event) {
    const Voice voice = context_.voice;
    if (!sounds(event)) {
      out_.byte(bc::kRest);
      return;
    }
    if (event.slur && voice != Voice::Dpcm) out_.byte(bc::kSlur);
    if (voice == Voice::Noise) {
      out_.byte(event.pitch & 0x0F);
    } else if (voice == Voice::Dpcm) {
      out_.byte(event.pitch);
    } else if (const std::int16_t index = context_.pitchIndex[event.pitch & 0x7FF]; index >= 0) {
      out_.byte(static_cast<unsigned>(index));
    } else {
      out_.byte(bc::kNoteLiteral);
      out_.word(event.pitch & 0x7FF);
    }
  }

  const TrackContext& context_;
  ByteWriter out_;
  Settings known_;
  std::optional<unsigned> previousPitch_;  // of the last note, for a slide
  bool slideMayRun_ = false;
  bool sweepMayRun_ = false;
};

void SteppedEnvelope::write(ByteWriter& out, unsigned base) const {
  const EnvelopePart sustained = sustain();
  const std::optional<EnvelopePart> tail = release();
  const unsigned start = base + static_cast<unsigned>(out.size()) + 2;
  const unsigned releaseStart = start + static_cast<unsigned>(sustained.values.size()) + 3;
  out.word(tail ? releaseStart : 0);
  for (std::uint8_t value : sustained.values) out.byte(value);
  out.byte(jump);
  out.word(start + static_cast<unsigned>(sustained.jumpTo));
  if (!tail) return;
  for (std::uint8_t value : tail->values) out.byte(value);
  out.byte(jump);
  out.word(releaseStart + static_cast<unsigned>(tail->jumpTo));
}

// A track whose loop, from the loop target to its end, is the same
// commands several times over: with passes of whole frames the end starts
// them again itself, so they are kept once. The driver plays the same
// commands on the same frames, and at the wrap, where every voice may leave
// its repeats at once, it reads no loop, return or call.
void withRepeatedPassOnce(std::vector<std::uint8_t>& track, std::size_t loopTarget) {
  if (track.empty() || track.back() != bc::kEnd || loopTarget >= track.size()) return;
  const std::size_t end = track.size() - 1;
  const std::size_t length = end - loopTarget;
  const auto first = track.begin() + std::ptrdiff_t(loopTarget);
  for (std::size_t period = 0; 2 * period <= length;) {
    period += commandSize(track, loopTarget + period);
    if (2 * period > length || length % period != 0) continue;
    if (std::equal(first + std::ptrdiff_t(period), track.begin() + std::ptrdiff_t(end), first)) {
      track.erase(first + std::ptrdiff_t(period), track.begin() + std::ptrdiff_t(end));
      return;
    }
  }
}

// The instruments that save the most commands: each set of a duty
// envelope, tone, sound and pitch envelope that two or more of their
// commands before a note would set, the most used first. One used once
// still costs its entry's 8 bytes for a few: it comes where a part starts
// its sound, often on several voices at once, the frames that cost most.
Instruments instrumentsOf(const std::array<std::vector<InstrumentUse>, kVoiceCount>& uses) {
  std::map<Instrument, std::size_t> counts;
  for (const std::vector<InstrumentUse>& voiceUses : uses) {
    for (const InstrumentUse& use : voiceUses) ++counts[use.instrument];
  }
  std::vector<std::pair<std::size_t, Instrument>> byUse;
  for (const auto& [instrument, count] : counts) byUse.emplace_back(count, instrument);
  std::stable_sort(byUse.begin(), byUse.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  Instruments chosen;
  for (std::size_t i = 0; i < byUse.size() && i < bc::kInstruments; ++i) {
    chosen.numbers[byUse[i].second] = static_cast<unsigned>(i);
  }
  return chosen;
}

// The track with each chosen instrument in the place of the commands it
// stands for; the loop target moved with the bytes before it.
std::vector<std::uint8_t> withInstruments(const std::vector<std::uint8_t>& track,
                                          const std::vector<InstrumentUse>& uses,
                                          const Instruments& instruments,
                                          std::optional<std::size_t>& loopOffset) {
  std::vector<std::uint8_t> out;
  out.reserve(track.size());
  std::size_t copied = 0;
  const std::optional<std::size_t> loopTarget = loopOffset;
  for (const InstrumentUse& use : uses) {
    const auto found = instruments.numbers.find(use.instrument);
    if (found == instruments.numbers.end()) continue;
    out.insert(out.end(), track.begin() + std::ptrdiff_t(copied),
               track.begin() + std::ptrdiff_t(use.start));
    out.push_back(static_cast<std::uint8_t>(bc::kInstrument + found->second));
    copied = use.end;
    if (loopTarget && use.end <= *loopTarget) *loopOffset -= use.end - use.start - 1;
  }
  out.insert(out.end(), track.begin() + std::ptrdiff_t(copied), track.end());
  return out;
}

// Leaves room for the bank command, and the last slot's piece below the
// vectors at $FFFA.
constexpr std::size_t kPieceBytes = 0x1000 - 6;
constexpr std::size_t kBankCommandBytes = 3;

// Where a banked song's tracks go: the first bank of the pieces and each
// voice's slot.
struct BankPlan {
  unsigned firstBank = 0;
  TrackSlots slots;
};

BankedSongData encode(const Song& song, std::uint16_t base,
                      const std::map<int, SamplePlacement>& samples,
                      const std::optional<BankPlan>& plan, Repeats repeats) {
  std::array<PlayableTrack, kVoiceCount> tracks;
  for (std::size_t v = 0; v < kVoiceCount; ++v) {
    tracks[v] = playableTrack(song.tracks[v], static_cast<Voice>(v));
  }
  const auto pitches = pitchTable(tracks);

  std::vector<int> envelopes;
  for (const auto& [number, envelope] : song.envelopes) {
    if (number >= 0 && number < 256 && !envelope.levels.empty()) envelopes.push_back(number);
  }
  const std::size_t envelopeSlots = envelopes.empty() ? 0 : std::size_t(envelopes.back()) + 1;
  int lastSample = -1;
  for (const auto& [number, placement] : samples) {
    if (number >= 0 && number <= bc::kNoteLast) lastSample = number;
  }
  const std::size_t sampleSlots = std::size_t(lastSample + 1);
  std::vector<int> pitchEnvelopes;
  for (const auto& [number, envelope] : song.pitchEnvelopes) {
    if (number >= 0 && number < 64 && !envelope.offsets.empty()) pitchEnvelopes.push_back(number);
  }
  const std::size_t pitchEnvelopeSlots =
      pitchEnvelopes.empty() ? 0 : std::size_t(pitchEnvelopes.back()) + 1;
  std::vector<int> dutyEnvelopes;
  for (const auto& [number, envelope] : song.dutyEnvelopes) {
    if (number >= 0 && number < 64 && !envelope.levels.empty()) dutyEnvelopes.push_back(number);
  }
  const std::size_t dutyEnvelopeSlots =
      dutyEnvelopes.empty() ? 0 : std::size_t(dutyEnvelopes.back()) + 1;
  std::vector<int> arpeggios;
  for (const auto& [number, envelope] : song.arpeggios) {
    if (number >= 0 && number < 128 && !envelope.offsets.empty()) arpeggios.push_back(number);
  }
  const std::size_t arpeggioSlots = arpeggios.empty() ? 0 : std::size_t(arpeggios.back()) + 1;

  std::array<std::int16_t, 0x800> pitchIndex;
  pitchIndex.fill(-1);
  for (const auto& [pitch, index] : pitches) pitchIndex[pitch & 0x7FF] = index;
  // Each track with its sounds set by their own commands, where an
  // instrument could stand for two or more of them noted; then the
  // instruments that save the most take their places.
  std::array<std::vector<std::uint8_t>, kVoiceCount> plainBytes;
  std::array<std::optional<std::size_t>, kVoiceCount> plainLoops;
  std::array<std::vector<InstrumentUse>, kVoiceCount> uses;
  for (std::size_t v = 0; v < kVoiceCount; ++v) {
    if (tracks[v].events.empty()) continue;
    const TrackContext context{static_cast<Voice>(v),    song,   pitchIndex, samples,
                               loopDenominator(song, v), uses[v]};
    plainLoops[v] = TrackEncoder(context, plainBytes[v]).encode(tracks[v]);
  }
  const Instruments instruments = instrumentsOf(uses);

  BankedSongData encoded;
  std::vector<std::uint8_t>& data = encoded.data;
  std::vector<std::vector<std::uint8_t>>& banks = encoded.banks;
  // The instrument table, filled in once the envelopes' addresses are known.
  data.assign(bc::kHeaderSize + bc::kInstrumentBytes * instruments.numbers.size(), 0);
  ByteWriter out(data);
  auto address = [&]() { return static_cast<unsigned>(base + out.size()); };
  auto setBytes = [&](std::size_t offset, std::uint32_t value, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      data[offset + i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
    }
  };
  auto setWord = [&](std::size_t offset, unsigned value) { setBytes(offset, value, 2); };

  // Tables, in the order of the header's pointers.
  std::vector<std::uint16_t> pitchByIndex(pitches.size());
  for (const auto& [pitch, index] : pitches) pitchByIndex[index] = pitch;
  const std::array<std::size_t, bc::kTableCount> tableSizes{
      pitchByIndex.size(), pitchByIndex.size(), envelopeSlots,     envelopeSlots,
      sampleSlots,         sampleSlots,         sampleSlots,       pitchEnvelopeSlots,
      pitchEnvelopeSlots,  dutyEnvelopeSlots,   dutyEnvelopeSlots, arpeggioSlots,
      arpeggioSlots};
  unsigned tablesEnd = address();
  for (std::size_t t = 0; t < tableSizes.size(); ++t) {
    setWord(bc::kHeaderTables + 2 * t, tablesEnd);
    tablesEnd += static_cast<unsigned>(tableSizes[t]);
  }
  for (std::uint16_t pitch : pitchByIndex) out.byte(pitch & 0xFF);
  for (std::uint16_t pitch : pitchByIndex) out.byte(pitch >> 8);

  // Envelope data follows the tables; its addresses are known once they are.
  // Volume, duty, pitch and arpeggio envelopes, in that order, each with its
  // table.
  unsigned envelopeData = tablesEnd;
  std::array<std::vector<SteppedEnvelope>, 4> stepped;
  std::array<std::vector<unsigned>, 4> steppedAddress{
      std::vector<unsigned>(envelopeSlots, 0), std::vector<unsigned>(dutyEnvelopeSlots, 0),
      std::vector<unsigned>(pitchEnvelopeSlots, 0), std::vector<unsigned>(arpeggioSlots, 0)};
  for (int number : envelopes) {
    const Envelope& envelope = song.envelopes.at(number);
    SteppedEnvelope& encoded = stepped[0].emplace_back(
        SteppedEnvelope{number, {}, envelope.loopIndex, envelope.releaseIndex, bc::kEnvelopeJump});
    for (std::uint8_t level : envelope.levels) encoded.values.push_back(level & 0x0F);
  }
  for (int number : dutyEnvelopes) {
    const Envelope& envelope = song.dutyEnvelopes.at(number);
    SteppedEnvelope& encoded = stepped[1].emplace_back(
        SteppedEnvelope{number, {}, envelope.loopIndex, envelope.releaseIndex, bc::kEnvelopeJump});
    for (std::uint8_t duty : envelope.levels) encoded.values.push_back(duty & 3);
  }
  for (int number : pitchEnvelopes) {
    const PitchEnvelope& envelope = song.pitchEnvelopes.at(number);
    SteppedEnvelope& encoded = stepped[2].emplace_back(SteppedEnvelope{
        number, {}, envelope.loopIndex, envelope.releaseIndex, bc::kPitchEnvelopeJump});
    // As steps to add to the timer: a step up is a shorter period.
    for (std::int8_t offset : envelope.offsets) {
      encoded.values.push_back(static_cast<std::uint8_t>(-std::max<int>(offset, -127)));
    }
  }
  for (int number : arpeggios) {
    const PitchEnvelope& envelope = song.arpeggios.at(number);
    SteppedEnvelope& encoded = stepped[3].emplace_back(SteppedEnvelope{
        number, {}, envelope.loopIndex, envelope.releaseIndex, bc::kPitchEnvelopeJump});
    for (std::int8_t offset : envelope.offsets) {
      encoded.values.push_back(static_cast<std::uint8_t>(std::clamp<int>(offset, -127, 127)));
    }
  }
  for (std::size_t kind = 0; kind < stepped.size(); ++kind) {
    for (const SteppedEnvelope& envelope : stepped[kind]) {
      steppedAddress[kind][std::size_t(envelope.number)] = envelopeData + 2;
      envelopeData += static_cast<unsigned>(envelope.size());
    }
  }
  for (unsigned a : steppedAddress[0]) out.byte(a & 0xFF);
  for (unsigned a : steppedAddress[0]) out.byte(a >> 8);
  for (const auto& [instrument, number] : instruments.numbers) {
    const std::size_t at = bc::kHeaderSize + bc::kInstrumentBytes * number;
    const auto address = [&](std::size_t kind, unsigned value, unsigned none) {
      return value == none ? 0 : steppedAddress[kind][value];
    };
    setWord(at, address(1, instrument.duty, bc::kNoDutyEnvelope));
    data[at + 2] = static_cast<std::uint8_t>(instrument.tone);
    const bool envelope = instrument.sound & kEnvelopeFlag;
    setWord(at + 3, envelope ? steppedAddress[0][instrument.sound & 0xFF] : instrument.sound);
    setWord(at + 5, address(2, instrument.pitch, bc::kNoPitchEnvelope));
  }

  for (std::size_t s = 0; s < sampleSlots; ++s) {
    const auto found = samples.find(int(s));
    out.byte(found == samples.end() ? 0 : found->second.addressByte);
  }
  for (std::size_t s = 0; s < sampleSlots; ++s) {
    const auto found = samples.find(int(s));
    out.byte(found == samples.end() ? 0 : found->second.lengthByte);
  }
  for (std::size_t s = 0; s < sampleSlots; ++s) {
    const auto found = samples.find(int(s));
    out.byte(found == samples.end() ? 0 : found->second.rate);
  }
  for (std::size_t kind : {2, 1, 3}) {
    for (unsigned a : steppedAddress[kind]) out.byte(a & 0xFF);
    for (unsigned a : steppedAddress[kind]) out.byte(a >> 8);
  }

  for (const auto& kind : stepped) {
    for (const SteppedEnvelope& envelope : kind) envelope.write(out, base);
  }

  const auto setLoop = [&](std::size_t v, unsigned loopAddress) {
    const std::size_t slot = 4 * v;
    const LoopTiming timing = loopTiming(*song.tracks[v].loop);
    setWord(bc::kHeaderLoop + slot, loopAddress);
    setBytes(bc::kHeaderStep + slot, timing.step, 4);
    setBytes(bc::kHeaderDenominator + slot, timing.denominator, 4);
    setBytes(bc::kHeaderAccumulator + slot, timing.accumulator - timing.denominator, 4);
  };
  // The tracks without a slot go with the header, after the others are cut
  // into banks: they share their bodies.
  std::vector<LoopedTrack> bankFree;
  std::vector<std::size_t> bankFreeVoices;
  for (std::size_t v = 0; v < kVoiceCount; ++v) {
    const PlayableTrack& track = tracks[v];
    if (track.events.empty()) continue;
    const std::size_t slot = 4 * v;
    const bool loops = song.tracks[v].loop.has_value();
    std::optional<std::size_t> loopOffset = plainLoops[v];
    std::vector<std::uint8_t> bytes =
        withInstruments(plainBytes[v], uses[v], instruments, loopOffset);
    if (repeats == Repeats::AsLoops) {
      if (loopOffset && loopTiming(*song.tracks[v].loop).step == 0) {
        withRepeatedPassOnce(bytes, *loopOffset);
      }
      bytes = withRepeatsAsLoops(bytes, 0, loopOffset);
    }
    encoded.trackBytes[v] = bytes.size();
    const std::optional<unsigned> trackSlot = plan ? plan->slots[v] : std::nullopt;
    if (!trackSlot) {
      bankFree.push_back({std::move(bytes), loops ? loopOffset : std::nullopt,
                          static_cast<Voice>(v) != Voice::Dpcm});
      bankFreeVoices.push_back(v);
      continue;
    }
    const unsigned slotStart = 0x8000 + *trackSlot * 0x1000;
    const auto bankNumber = [&]() {
      return static_cast<std::uint8_t>(plan->firstBank + banks.size() - 1);
    };
    // The first command of the run that the loop at `at` closes. Runs are
    // short: the offset's low 16 bits name it.
    const auto runStart = [&bytes](std::size_t at) {
      const std::size_t named = bytes[at + 2] | bytes[at + 3] << 8;
      return at - ((at - named) & 0xFFFF);
    };
    // Each loop's run lies in the bank of its loop: where each run that
    // starts at an offset ends, and the address of each command placed.
    std::map<std::size_t, std::size_t> runEnds;
    for (std::size_t at = 0; at < bytes.size(); at += commandSize(bytes, at)) {
      if (bytes[at] == bc::kLoop) runEnds[runStart(at)] = at + commandSize(bytes, at);
    }
    std::vector<unsigned> placed(bytes.size());
    std::uint8_t loopBank = 0;
    banks.emplace_back();
    data[bc::kHeaderBank + slot] = bankNumber();
    data[bc::kHeaderSlot + slot] = static_cast<std::uint8_t>(*trackSlot);
    data[bc::kHeaderSlotStart + slot] = static_cast<std::uint8_t>(slotStart >> 8);
    setWord(bc::kHeaderStream + slot, slotStart);
    unsigned loopAddress = 0;
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t size = commandSize(bytes, at);
      const auto run = runEnds.find(at);
      const std::size_t kept = run == runEnds.end() ? size : run->second - at;
      if (banks.back().size() + kept + kBankCommandBytes > kPieceBytes) {
        banks.back().insert(banks.back().end(), {bc::kExtended, bc::kBank, 0});
        banks.emplace_back();
        banks[banks.size() - 2].back() = bankNumber();
      }
      placed[at] = slotStart + static_cast<unsigned>(banks.back().size());
      if (loopOffset == at) {
        loopBank = bankNumber();
        loopAddress = placed[at];
      }
      std::vector<std::uint8_t>& piece = banks.back();
      piece.insert(piece.end(), bytes.begin() + std::ptrdiff_t(at),
                   bytes.begin() + std::ptrdiff_t(at + size));
      if (bytes[at] == bc::kLoop) {
        const unsigned start = placed[runStart(at)];
        piece[piece.size() - 2] = static_cast<std::uint8_t>(start & 0xFF);
        piece[piece.size() - 1] = static_cast<std::uint8_t>(start >> 8);
      }
      at += size;
    }
    // The end, whose room the cuts kept, maps the loop target's bank.
    if (loops && loopOffset) {
      banks.back().back() = bc::kExtended;
      banks.back().insert(banks.back().end(), {bc::kBankEnd, loopBank});
      setLoop(v, loopAddress);
    }
  }
  const unsigned tracksAddress = address();
  CalledTracks called;
  if (repeats == Repeats::AsLoops) {
    called = withSharedRunsAsCalls(bankFree, tracksAddress);
  } else {
    for (LoopedTrack& track : bankFree) {
      called.starts.push_back(called.bytes.size());
      called.loopTargets.push_back(track.loopTarget);
      called.bytes.insert(called.bytes.end(), track.bytes.begin(), track.bytes.end());
    }
  }
  for (std::size_t t = 0; t < bankFree.size(); ++t) {
    const std::size_t v = bankFreeVoices[t];
    setWord(bc::kHeaderStream + 4 * v, tracksAddress + static_cast<unsigned>(called.starts[t]));
    if (called.loopTargets[t]) {
      setLoop(v, tracksAddress + static_cast<unsigned>(*called.loopTargets[t]));
    }
  }
  data.insert(data.end(), called.bytes.begin(), called.bytes.end());
  return encoded;
}

}  // namespace

std::vector<std::uint8_t> encodeSongData(const Song& song, std::uint16_t base,
                                         const std::map<int, SamplePlacement>& samples,
                                         Repeats repeats) {
  return encode(song, base, samples, std::nullopt, repeats).data;
}

BankedSongData encodeBankedSongData(const Song& song, std::uint16_t base,
                                    const std::map<int, SamplePlacement>& samples,
                                    unsigned firstBank, const TrackSlots& slots) {
  return encode(song, base, samples, BankPlan{firstBank, slots}, Repeats::AsLoops);
}

}  // namespace tambrel::driver
