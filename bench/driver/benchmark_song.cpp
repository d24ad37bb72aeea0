/*
 * Composes the benchmark song bar by bar into five parts, each of which collects its events and
 * adds up their frames. Every bar gives each part 16 sixteenths, so after eight bars all of them
 * loop after 768 frames. The optional effects come last, because they rewrite the finished events,
 * envelopes and loops.
 */
#include "benchmark_song.hpp"

#include <algorithm>
#include <vector>

namespace tambrel::bench {

namespace {

using driver::Event;

constexpr std::uint32_t kSixteenth = 6;

struct Part {
  driver::Track track;
  // The sum of the lengths of all events, kept in step by add; looped uses it as the pass length.
  std::uint64_t frames = 0;

  // Length counts in sixteenths but the gate in frames: two sixteenths with a gate of 10 make a
  // 12-frame event that is released 2 frames before its end.
  void note(std::uint16_t pitch, std::uint32_t sixteenths, std::uint32_t gate, std::uint8_t tone,
            std::uint8_t envelope, bool slur = false) {
    Event event;
    event.kind = Event::Kind::Note;
    event.pitch = pitch;
    event.frames = sixteenths * kSixteenth;
    event.gateFrames = std::min(gate, event.frames);
    event.tone = tone;
    event.envelope = envelope;
    event.slur = slur;
    add(event);
  }
  void rest(std::uint32_t sixteenths) {
    Event event;
    event.frames = sixteenths * kSixteenth;
    add(event);
  }
  void add(const Event& event) {
    track.events.push_back(event);
    frames += event.frames;
  }
  // Call this after the last note, since the pass length is fixed here.
  driver::Track looped() {
    track.loop = driver::Loop{0, {0, 1}, {frames, 1}, {}};
    return track;
  }
};

// Needs every track to have its loop already, with no event offsets yet.
void addEffects(driver::Song& song) {
  // The first eight values repeat from index 0; the release part starts at index 8 with 3 and 6.
  song.pitchEnvelopes[0] = {{0, 2, 4, 2, 0, -2, -4, -2, 3, 6}, 0, 8};
  for (std::size_t voice = 0; voice < 4; ++voice) {
    for (Event& event : song.tracks[voice].events) event.pitchEnvelope = 0;
  }
  // A vibrato that swings from the second frame of every tone note.
  song.vibratos[0] = {1, 2, 30};
  for (std::size_t voice = 0; voice < 3; ++voice) {
    for (Event& event : song.tracks[voice].events) event.vibrato = 0;
  }
  // A chord that changes note every frame, on every tone note.
  song.arpeggios[0] = {{0, 4, 7, 12, 0}, 0, 3};
  for (std::size_t voice = 0; voice < 3; ++voice) {
    for (Event& event : song.tracks[voice].events) {
      event.arpeggio = 0;
      event.arpeggioNote = 48;
      event.glideFrames = 4;
    }
  }
  song.dutyEnvelopes[0] = {{2, 1, 0, 1, 3, 2}, 0, 4};
  for (std::size_t voice = 0; voice < 2; ++voice) {
    for (Event& event : song.tracks[voice].events) event.dutyEnvelope = 0;
  }
  // Every envelope fades out in a release part after the gate.
  for (auto& [number, envelope] : song.envelopes) {
    // The index must be taken before the levels are appended: four levels give release index 4,
    // followed by 6, 4 and 2. The level is unsigned, so the countdown has to land exactly on zero
    // to end.
    envelope.releaseIndex = envelope.levels.size();
    for (std::uint8_t level = 6; level > 0; level -= 2) envelope.levels.push_back(level);
  }
  // A third of a frame later, a third of a frame longer, and every event but
  // each third a third or two of a frame later in the pass.
  for (driver::Track& track : song.tracks) {
    driver::Loop& loop = *track.loop;
    std::uint64_t frames = 0;
    for (std::size_t i = 0; i < track.events.size(); ++i) {
      // Offsets are in thirds of a frame: events of 6 frames each start at 0, 6 1/3, 12 2/3 and
      // 18.
      loop.eventOffsets.push_back({3 * frames + i % 3, 3});
      frames += track.events[i].frames;
    }
    loop.start = {1, 3};
    // 768 frames become 2305/3, so each pass begins a third of a frame later against the frame
    // grid than the one before.
    loop.passLength = {3 * frames + 1, 3};
  }
}

}  // namespace

driver::Song benchmarkSong(BenchmarkEffects effects) {
  constexpr int kBars = 8;
  const std::vector<std::uint16_t> melody{253, 225, 200, 189, 168, 189, 200, 225,
                                          213, 189, 168, 159, 150, 159, 168, 189};
  const std::vector<std::uint16_t> chord{379, 301, 253, 190};
  const std::vector<std::uint16_t> bass{1017, 761, 906, 678};

  Part lead, arpeggio, bassLine, drums, kick;
  for (int bar = 0; bar < kBars; ++bar) {
    for (int step = 0; step < 8; ++step) {
      // The melody spans two bars: odd bars play its second half.
      const std::uint16_t pitch = melody[std::size_t((bar * 8 + step) % 16)];
      if (step == 6) {
        lead.note(pitch, 1, 6, 2, 0);
        // The first note's gate fills its whole sixteenth, so the slur follows without a gap.
        lead.note(pitch - 10, 1, 6, 2, 0, true);
      } else {
        lead.note(pitch, 2, 10, 2, 0);
      }
    }
    for (int step = 0; step < 16; ++step) {
      // Odd bars raise every pitch value by one, so the two bars differ slightly.
      arpeggio.note(chord[std::size_t(step % 4)] + std::uint16_t(bar % 2), 1, 6, 1, 1);
    }
    for (int step = 0; step < 8; ++step) {
      // Even steps play one below the table's value, so consecutive notes never repeat a pitch.
      bassLine.note(bass[std::size_t(bar % 4)] - std::uint16_t(step % 2 ? 0 : 1), 2, 7, 0, 2);
    }
    for (int step = 0; step < 16; ++step) {
      // Steps 4 and 12, the second and fourth beats.
      const bool snare = step % 8 == 4;
      drums.note(snare ? 12 : 2, 1, 6, snare ? 0 : 1, snare ? 4 : 3);
    }
    for (int beat = 0; beat < 4; ++beat) {
      kick.note(0, 4, 24, 0, 0);
    }
  }

  driver::Song song;
  song.title = "Driver benchmark";
  song.tracks[0] = lead.looped();
  song.tracks[1] = arpeggio.looped();
  song.tracks[2] = bassLine.looped();
  song.tracks[3] = drums.looped();
  song.tracks[4] = kick.looped();
  // The keys are the envelope numbers given to the notes above; the kick's notes also name
  // envelope 0.
  song.envelopes[0] = {{15, 14, 13, 12, 11, 10, 10, 9, 9, 8}, std::nullopt, std::nullopt};
  song.envelopes[1] = {{12, 10, 8, 10}, 0, std::nullopt};
  song.envelopes[2] = {{15, 15, 15, 15, 15, 0}, std::nullopt, std::nullopt};
  song.envelopes[3] = {{10, 6, 3, 1, 0}, std::nullopt, std::nullopt};
  song.envelopes[4] = {{15, 13, 11, 9, 7, 5, 3, 2, 1, 0}, std::nullopt, std::nullopt};
  song.samples[0] = {std::vector<std::uint8_t>(353, 0x3C), 15};
  if (effects == BenchmarkEffects::All) addEffects(song);
  return song;
}

}  // namespace tambrel::bench
