/*
 * Checks when notes sound and when they are silent. The first suite renders short songs, splits
 * the recording into sounding segments and compares their edges, in frames from the first sound,
 * with the expected spans. The second uses notes longer than the driver's event counter can hold
 * and listens only around that limit and the note's end, since playing time there runs past a
 * thousand seconds. Both suites build their notes with gatedNote, which separates how long a note
 * lasts from how long it sounds.
 */
#include <gtest/gtest.h>

#include "song_fixture.hpp"

namespace tambrel::driver::testing {
namespace {

using tambrel::testing::soundingSegments;

// The next event starts after frames; the sound stops after gate, and what lies between is
// silence. Equal values leave no gap.
Event gatedNote(std::uint16_t pitch, std::uint32_t frames, std::uint32_t gate) {
  Event event = note(pitch, frames);
  event.gateFrames = gate;
  return event;
}

Event withVolume(Event event, std::uint8_t volume) {
  event.volume = volume;
  return event;
}

// Where each voice sounds, in frames from the song's first sound.
struct HeardSpan {
  // The end is exclusive: a 12-frame sound from the start is {0, 12}.
  double onset, end;
};

struct GateCase {
  const char* name;
  Voice voice;
  std::vector<Event> events;
  std::vector<HeardSpan> heard;
};

void PrintTo(const GateCase& c, std::ostream* out) { *out << c.name; }

class GateTest : public ::testing::TestWithParam<GateCase> {};

TEST_P(GateTest, SoundsOnlyWhileNotesAreGatedOpen) {
  const GateCase& c = GetParam();
  // Far longer than the longest case, which ends at frame 40, so a voice that kept sounding or
  // came back after its last event would be noticed.
  const auto recording = hear(songOf(c.voice, c.events), c.voice, 2.5);
  EXPECT_EQ(recording.warning, "");
  const auto segments = soundingSegments(recording);
  // Must be fatal, because the loop indexes c.heard by the number of segments found.
  ASSERT_EQ(segments.size(), c.heard.size());
  for (std::size_t i = 0; i < segments.size(); ++i) {
    // Times count from the first onset, so a delay before the music starts does not matter. The
    // first onset itself is thus 0 by definition; its end and the later segments carry the check.
    const double origin = segments[0].onset;
    EXPECT_NEAR((segments[i].onset - origin) / kFrame, c.heard[i].onset, 0.25) << "sound " << i;
    EXPECT_NEAR((segments[i].end - origin) / kFrame, c.heard[i].end, 0.5) << "sound " << i;
  }
}

// In GateCutsTheNote the first note sounds for 12 of its 20 frames and the second starts at 20 and
// stops at 25. A full gate leaves no silence between notes, so 20 and 10 frames are heard as one
// span of 30. The triangle has no volume control in hardware: volume 0 has to silence it, and
// volume 1 is enough to let it sound.
INSTANTIATE_TEST_SUITE_P(
    Gates, GateTest,
    ::testing::Values(
        GateCase{"GateCutsTheNote",
                 Voice::Pulse1,
                 {gatedNote(253, 20, 12), gatedNote(253, 20, 5)},
                 {{0, 12}, {20, 25}}},
        GateCase{"FullGateRunsIntoTheNextNote",
                 Voice::Pulse2,
                 {gatedNote(253, 20, 20), gatedNote(239, 10, 10)},
                 {{0, 30}}},
        GateCase{"RestIsSilent",
                 Voice::Pulse1,
                 {note(253, 10), rest(10), note(253, 10)},
                 {{0, 10}, {20, 30}}},
        GateCase{"SilenceAfterTheChannelsEnd", Voice::Pulse2, {note(300, 10)}, {{0, 10}}},
        GateCase{"TriangleGateStopsTheWave",
                 Voice::Triangle,
                 {gatedNote(253, 20, 12), gatedNote(253, 20, 20)},
                 {{0, 12}, {20, 40}}},
        GateCase{"TriangleVolumeZeroIsSilent",
                 Voice::Triangle,
                 {note(253, 10), withVolume(note(253, 10), 0), withVolume(note(253, 10), 1)},
                 {{0, 10}, {20, 30}}},
        GateCase{"TriangleSilenceAfterTheChannelsEnd", Voice::Triangle, {note(253, 10)}, {{0, 10}}},
        GateCase{"NoiseGate",
                 Voice::Noise,
                 {gatedNote(10, 20, 7), gatedNote(10, 6, 6)},
                 {{0, 7}, {20, 26}}},
        GateCase{"NoiseSilenceAfterTheChannelsEnd", Voice::Noise, {note(12, 10)}, {{0, 10}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Notes longer than the driver counts in one event (65000 frames, 18 minutes)
// go on without a gap or a new attack, and end on their frame.
struct LongNoteCase {
  const char* name;
  std::uint32_t frames, gate;
};

void PrintTo(const LongNoteCase& c, std::ostream* out) { *out << c.name; }

class LongNoteTest : public ::testing::TestWithParam<LongNoteCase> {};

TEST_P(LongNoteTest, HoldsPastTheCounterLimit) {
  const LongNoteCase& c = GetParam();
  // The rest after the note outlasts the 30 frames recorded past the note's length, so the
  // recording stops before the song's data runs out.
  Event longNote = gatedNote(253, c.frames, c.gate);
  longNote.envelope = 0;
  Song song = songOf(Voice::Pulse1, {longNote, rest(60)});
  song.envelopes[0] =
      Envelope{{15, 6}, std::nullopt, std::nullopt};  // a new attack would show as a 15
  const auto nsf = nsfOf(song);
  tambrel::testing::NsfPlayer player(nsf);
  // So many frames in, libgme's play period is the clock to count them with.
  constexpr double kPeriod = tambrel::testing::kPlayPeriodSeconds;
  // Listening starts ten periods before the 65000-frame limit. The cast drops a fraction of a
  // millisecond, which moves the start slightly earlier.
  const int from = static_cast<int>(64990 * kPeriod * 1000);
  const auto recording = player.listenFrom(tambrel::testing::NesVoice::Pulse1, from,
                                           (c.frames + 30 - 64990) * kPeriod);
  EXPECT_EQ(recording.warning, "");
  const auto segments = soundingSegments(recording);
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_LT(segments[0].onset, recording.start + 0.002);  // sounding from before the limit
  // Segment times count from the start of playing, not of the recording, so dividing by the period
  // gives the frame number directly.
  EXPECT_NEAR(segments[0].end / kPeriod, c.gate, 0.5);
  // The ten frames measured, 64995 to 65005, straddle the limit, so the gate has to be open
  // through all of them. The envelope has long settled at 6; a new attack would give a frame at
  // 15, two and a half times as loud and far beyond the tenth allowed.
  if (c.gate > 65005) {
    const auto levels = tambrel::testing::levelPerFrame(recording, 64995 * kPeriod, 10);
    for (double level : levels) EXPECT_NEAR(level, levels.front(), levels.front() / 10);
  }
}

// The last case closes its gate five frames before the limit, so there it is the silent remainder
// of the note that crosses it and must not bring the sound back.
INSTANTIATE_TEST_SUITE_P(LongNotes, LongNoteTest,
                         ::testing::Values(LongNoteCase{"WholeGate", 65100, 65100},
                                           LongNoteCase{"GateEndsAfterTheLimit", 65300, 65200},
                                           LongNoteCase{"GateEndsBeforeTheLimit", 65300, 64995}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tambrel::driver::testing
