#include "tambrel/mml/driver_song_builder.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "tambrel/mml/pitch.hpp"

namespace tambrel::mml {
namespace {

// Parts too large for the driver: after this many passes the rounding adds
// up to a frame at most, longer than anyone listens.
// The notes of the driver's arpeggio table, and the largest pulse timer.
constexpr int kArpeggioNotes = 128;
constexpr long kMaxPulseTimer = 0x7FF;
constexpr std::int64_t kApproximateDenominator = std::int64_t{1} << 32;

// In lowest terms, so that the driver's own arithmetic on it stays small.
driver::FrameTime toFrameTime(const Rational& time) {
  Rational reduced = time.reduced();
  if (!reduced.fitsParts()) reduced = reduced.nearestWithDenominator(kApproximateDenominator);
  return {static_cast<std::uint64_t>(reduced.num()), static_cast<std::uint64_t>(reduced.den())};
}

std::string rangeText(Range range) {
  return std::to_string(range.min) + " to " + std::to_string(range.max);
}

// The arpeggios that notes' chords stand for, numbered after the 64 that
// `@n` can name, one for each different chord.
class ChordArpeggios {
 public:
  static constexpr int kFirst = 64;
  static constexpr int kLast = 127;

  std::optional<std::uint8_t> numberOf(Chord chord, Location location, Diagnostics& diagnostics) {
    if (const auto known = numbers_.find(chord.packed); known != numbers_.end()) {
      return known->second;
    }
    const int number = kFirst + static_cast<int>(numbers_.size());
    if (number > kLast) {
      diagnostics.error(location, "a song has at most " + std::to_string(kLast - kFirst + 1) +
                                      " different chords");
      return std::nullopt;
    }
    numbers_.emplace(chord.packed, static_cast<std::uint8_t>(number));
    driver::PitchEnvelope& arpeggio = arpeggios_[number];
    for (std::size_t i = 0; i < chord.size(); ++i) {
      arpeggio.offsets.insert(arpeggio.offsets.end(), static_cast<std::size_t>(chord.frames()),
                              static_cast<std::int8_t>(chord.semitone(i)));
    }
    arpeggio.loopIndex = 0;
    return static_cast<std::uint8_t>(number);
  }
  const std::map<int, driver::PitchEnvelope>& arpeggios() const { return arpeggios_; }

 private:
  std::map<std::uint32_t, std::uint8_t> numbers_;
  std::map<int, driver::PitchEnvelope> arpeggios_;
};

// A level scaled by the channel's level, out of 15, halves up.
int scaledLevel(int level, int channelLevel) { return (level * channelLevel * 2 + 15) / 30; }

// The volume envelopes that channel levels below 15 make of the song's: a
// copy of each with its levels scaled, numbered after the 64 that `@v` can
// name, so that the driver plays them as it plays any.
class ScaledEnvelopes {
 public:
  static constexpr int kFirst = 64;
  static constexpr int kLast = 255;

  explicit ScaledEnvelopes(const std::map<int, EnvelopeDefinition>& defined) : defined_(defined) {}

  std::optional<std::uint8_t> numberOf(int envelope, int channelLevel, Location location,
                                       Diagnostics& diagnostics) {
    // At the full level, which nearly every note plays at, nothing is looked up.
    if (channelLevel >= 15) return static_cast<std::uint8_t>(envelope);
    const auto found = defined_.find(envelope);
    if (found == defined_.end()) return static_cast<std::uint8_t>(envelope);
    const auto key = std::make_pair(envelope, channelLevel);
    if (const auto known = numbers_.find(key); known != numbers_.end()) return known->second;
    const int number = kFirst + static_cast<int>(numbers_.size());
    if (number > kLast) {
      diagnostics.error(location, "a song has at most " + std::to_string(kLast - kFirst + 1) +
                                      " volume envelopes at channel levels below 15");
      return std::nullopt;
    }
    numbers_.emplace(key, static_cast<std::uint8_t>(number));
    driver::Envelope& scaled = envelopes_[number];
    for (int level : found->second.levels) {
      scaled.levels.push_back(static_cast<std::uint8_t>(scaledLevel(level, channelLevel)));
    }
    scaled.loopIndex = found->second.loopIndex;
    scaled.releaseIndex = found->second.releaseIndex;
    return static_cast<std::uint8_t>(number);
  }
  const std::map<int, driver::Envelope>& envelopes() const { return envelopes_; }

 private:
  const std::map<int, EnvelopeDefinition>& defined_;
  std::map<std::pair<int, int>, std::uint8_t> numbers_;
  std::map<int, driver::Envelope> envelopes_;
};

class TrackBuilder {
 public:
  TrackBuilder(Channel channel, const TimedChannel& timed, const SongModel& model,
               ChordArpeggios& chords, ScaledEnvelopes& scaled, Diagnostics& diagnostics)
      : channel_(channel),
        timed_(timed),
        model_(model),
        chords_(chords),
        scaled_(scaled),
        diagnostics_(diagnostics) {}

  driver::Track run() {
    driver::Track track;
    const std::vector<TimedEvent>& events = timed_.events;
    if (events.empty()) return track;
    // The event every later pass starts from; events.size() when the
    // channel does not loop (a plain index: GCC 12 at -O3 takes an
    // optional's value here for one that may be unset).
    std::size_t loopEvent = timed_.loopEvent.value_or(events.size());
    if (timed_.loopEvent && loopEvent >= events.size()) {
      diagnostics_.warning(timed_.loopLocation,
                           "no note or rest follows the loop point 'L'; the channel ends there");
      loopEvent = events.size();
    }
    track.events.reserve(events.size());
    // A loop's event of less than a frame is placed on none in the passes
    // that round both its ends alike, unless every pass starts alike: a
    // whole number of frames a pass, the same for every event.
    const bool passesStartAlike =
        loopEvent >= events.size() || (timed_.end - timed_.loopStart).reduced().den() == 1;
    std::int64_t placedStart = place(0);
    for (std::size_t i = 0; i < events.size(); ++i) {
      const std::int64_t placedEnd = place(i + 1);
      const std::int64_t frames = placedEnd - placedStart;
      placedStart = placedEnd;
      const TimedEvent& event = events[i];
      const bool lostInSomePass =
          i >= loopEvent && !passesStartAlike && timed_.lengthOf(i) < Rational(1);
      if (frames <= 0 || lostInSomePass) {
        reportShorterThanAFrame(event);
        continue;
      }
      if (frames > std::numeric_limits<std::uint32_t>::max()) {
        diagnostics_.error(event.location, "this event is too long");
        continue;
      }
      // Built in place; a note that cannot be played is taken back out.
      if (!convert(event, static_cast<std::uint32_t>(frames), track.events.emplace_back())) {
        track.events.pop_back();
      }
    }
    if (loopEvent < events.size()) {
      track.loop = driver::Loop{
          loopEvent, toFrameTime(timed_.loopStart), toFrameTime(timed_.end - timed_.loopStart), {}};
      for (std::size_t i = loopEvent; i < events.size(); ++i) {
        track.loop->eventOffsets.push_back(toFrameTime(events[i].start - timed_.loopStart));
      }
    }
    return track;
  }

 private:
  [[gnu::cold]] void reportShorterThanAFrame(const TimedEvent& event) {
    diagnostics_.error(event.location,
                       std::string(event.kind == TimedEvent::Kind::Note ? "note" : "rest") +
                           " is shorter than one frame at tempo " + std::to_string(event.tempo));
  }

  // The frame where event `index` starts (the channel's end for the index
  // past the last): the one nearest its exact time. The driver starts every
  // later pass's events on the frames nearest theirs.
  std::int64_t place(std::size_t index) const {
    const std::vector<TimedEvent>& events = timed_.events;
    if (index >= events.size()) return timed_.end.roundNearest();
    return events[index].start.roundNearest();
  }

  // The driver's event for `event` in `out`; false for one it cannot play.
  bool convert(const TimedEvent& event, std::uint32_t frames, driver::Event& out) {
    out.frames = frames;
    out.gateFrames = frames;
    if (event.kind == TimedEvent::Kind::Rest) {
      out.kind = driver::Event::Kind::Rest;
      return true;
    }
    out.kind = driver::Event::Kind::Note;
    out.slur = event.slurred;
    out.tone = static_cast<std::uint8_t>(event.tone);
    out.volume = static_cast<std::uint8_t>(scaledLevel(event.volume, event.level));
    if (event.envelope.has_value()) {
      out.envelope = scaled_.numberOf(*event.envelope, event.level, event.location, diagnostics_);
    }
    out.pitchEnvelope = event.pitchEnvelope.asOptional();
    out.dutyEnvelope = event.dutyEnvelope.asOptional();
    out.vibrato = event.vibrato.asOptional();
    out.arpeggio = event.arpeggio.asOptional();
    out.glideFrames = event.glide;
    out.slideCents = event.slide;
    if (event.chord.size() > 0)
      out.arpeggio = chords_.numberOf(event.chord, event.location, diagnostics_);
    // The triangle sounds a pulse's note an octave higher on the same timer.
    const int pulseNote = event.noteNumber + (channel_ == Channel::C ? 12 : 0);
    out.arpeggioNote = static_cast<std::uint8_t>(std::clamp(pulseNote, 0, 127));
    if (!event.slursIntoNext && channel_ != Channel::E) {
      // round(frames x gate / 8), halves up, and no later than the early
      // release.
      const std::int64_t gate =
          std::min<std::int64_t>((std::int64_t{frames} * event.gate * 2 + 8) / 16,
                                 std::int64_t{frames} - event.earlyRelease);
      out.gateFrames = static_cast<std::uint32_t>(std::clamp<std::int64_t>(gate, 1, frames));
    }
    const std::optional<std::uint16_t> pitch = pitchOf(event);
    if (!pitch) return false;
    out.pitch = *pitch;
    if (event.sweep.has_value()) {
      if (const auto found = model_.sweeps.find(*event.sweep);
          found != model_.sweeps.end() && found->second.shift > 0) {
        const SweepDefinition& sweep = found->second;
        out.sweep = static_cast<std::uint8_t>(0x80 | (sweep.speed - 1) << 4 |
                                              (sweep.down ? 0 : 0x08) | sweep.shift);
        warnOfSweepMuting(event, sweep, out.pitch, out.gateFrames);
      }
    }
    return true;
  }

  // The sweep mutes a pulse whose period is below 8 or whose next period
  // would pass $7FF (sweeping down), and then stops: said when it happens
  // while the note sounds, worked out as the hardware steps, two half
  // frames a frame.
  void warnOfSweepMuting(const TimedEvent& event, const SweepDefinition& sweep, std::uint16_t timer,
                         std::uint32_t soundingFrames) {
    long period = timer;
    for (std::uint32_t halfFrame = 0; halfFrame <= 2 * soundingFrames; ++halfFrame) {
      const long change = period >> sweep.shift;
      // Pulse 1 negates in one's complement, one lower.
      const long target =
          sweep.down ? period + change : period - change - (channel_ == Channel::A ? 1 : 0);
      const char* why = period < 8                     ? "its period falls below 8"
                        : sweep.down && target > 0x7FF ? "its period would pass $7FF"
                                                       : nullptr;
      if (why != nullptr) {
        const std::uint32_t frames = halfFrame / 2;
        std::string when = "from its start";
        if (halfFrame > 0) {
          when = "after ";
          when += std::to_string(frames);
          when += frames == 1 ? " frame" : " frames";
        }
        std::string message = "the sweep mutes this note ";
        message += when;
        message += ": ";
        message += why;
        diagnostics_.warning(event.location, message);
        return;
      }
      if (halfFrame > 0 && halfFrame % static_cast<std::uint32_t>(sweep.speed) == 0)
        period = target;
    }
  }

  std::optional<std::uint16_t> pitchOf(const TimedEvent& event) {
    const int number = event.noteNumber;
    switch (channel_) {
      case Channel::A:
      case Channel::B:
        return timerPeriod(event, pulsePeriod(number, model_.region) - event.detune,
                           kPulsePeriodRange);
      case Channel::C:
        return timerPeriod(event, trianglePeriod(number, model_.region) - event.detune,
                           kTrianglePeriodRange);
      case Channel::D:
        if (number < 0 || number >= kNoiseNoteCount) return noiseOutOfRange(event);
        return static_cast<std::uint16_t>(kNoiseNoteCount - 1 - number);
      case Channel::E:
        // A sample whose file could not be read has had its message already.
        if (!model_.samples.contains(number)) return sampleUndefined(event);
        return static_cast<std::uint16_t>(number);
    }
    return std::nullopt;
  }

  std::optional<std::uint16_t> timerPeriod(const TimedEvent& event, long period, Range range) {
    if (period < range.min || period > range.max) return timerOutOfRange(event, period, range);
    return static_cast<std::uint16_t>(period);
  }

  // The messages are built apart, so that the look-up for every note stays small.
  [[gnu::cold]] std::nullopt_t timerOutOfRange(const TimedEvent& event, long period, Range range) {
    diagnostics_.error(event.location, [&] {
      return "note " + noteName(event.noteNumber) + " is out of range on " +
             std::string(channelDescription(channel_)) + " (timer period " +
             std::to_string(period) + "; it plays " + rangeText(range) + ")";
    });
    return std::nullopt;
  }

  [[gnu::cold]] std::nullopt_t noiseOutOfRange(const TimedEvent& event) {
    diagnostics_.error(event.location, [&] {
      return "noise note " + noteName(event.noteNumber) + " is out of range (o0 c to o1 d+)";
    });
    return std::nullopt;
  }

  [[gnu::cold]] std::nullopt_t sampleUndefined(const TimedEvent& event) {
    diagnostics_.error(event.location, [&] {
      return "sample " + std::to_string(event.noteNumber) + " (note " + noteName(event.noteNumber) +
             ") is not defined";
    });
    return std::nullopt;
  }

  Channel channel_;
  const TimedChannel& timed_;
  const SongModel& model_;
  ChordArpeggios& chords_;
  ScaledEnvelopes& scaled_;
  Diagnostics& diagnostics_;
};

// Volumes or duties, as the driver stores them.
driver::Envelope driverEnvelope(const EnvelopeDefinition& definition) {
  driver::Envelope envelope;
  for (int level : definition.levels) envelope.levels.push_back(static_cast<std::uint8_t>(level));
  envelope.loopIndex = definition.loopIndex;
  envelope.releaseIndex = definition.releaseIndex;
  return envelope;
}

// Signed offsets: timer steps, or an arpeggio's semitones.
driver::PitchEnvelope driverPitchEnvelope(const EnvelopeDefinition& definition) {
  driver::PitchEnvelope envelope;
  for (int offset : definition.levels) envelope.offsets.push_back(static_cast<std::int8_t>(offset));
  envelope.loopIndex = definition.loopIndex;
  envelope.releaseIndex = definition.releaseIndex;
  return envelope;
}

}  // namespace

driver::Song buildDriverSong(const SongModel& model, const TimedSong& timed,
                             const std::map<int, driver::Sample>& samples,
                             Diagnostics& diagnostics) {
  driver::Song song;
  song.title = model.title.text;
  song.artist = model.composer.text;
  song.copyright = model.copyright.text;
  song.region = model.region;
  for (int note = 0; note < kArpeggioNotes; ++note) {
    song.noteTimers.push_back(
        static_cast<std::uint16_t>(std::min(pulsePeriod(note, model.region), kMaxPulseTimer)));
  }
  ChordArpeggios chords;
  ScaledEnvelopes scaled(model.envelopes);
  for (Channel channel : kAllChannels) {
    const auto index = static_cast<std::size_t>(channel);
    song.tracks[index] =
        TrackBuilder(channel, timed[index], model, chords, scaled, diagnostics).run();
  }
  song.envelopes = scaled.envelopes();
  song.arpeggios = chords.arpeggios();
  for (const auto& [number, definition] : model.arpeggios) {
    song.arpeggios.emplace(number, driverPitchEnvelope(definition));
  }
  for (const auto& [number, definition] : model.envelopes) {
    song.envelopes.emplace(number, driverEnvelope(definition));
  }
  for (const auto& [number, definition] : model.dutyEnvelopes) {
    song.dutyEnvelopes.emplace(number, driverEnvelope(definition));
  }
  for (const auto& [number, definition] : model.pitchEnvelopes) {
    song.pitchEnvelopes.emplace(number, driverPitchEnvelope(definition));
  }
  for (const auto& [number, definition] : model.vibratos) {
    song.vibratos.emplace(number, driver::Vibrato{static_cast<std::uint8_t>(definition.delay),
                                                  static_cast<std::uint8_t>(definition.speed),
                                                  static_cast<std::uint8_t>(definition.depth)});
  }
  song.samples = samples;
  return song;
}

}  // namespace tambrel::mml
