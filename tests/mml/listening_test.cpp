#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "listening_fixture.hpp"

namespace tambrel::mml::testing {
namespace {

using tambrel::testing::autocorrelation;
using tambrel::testing::highFraction;
using tambrel::testing::levelPerFrame;
using tambrel::testing::NsfPlayer;
using tambrel::testing::pitchHz;
using tambrel::testing::risingCrossingTimes;
using tambrel::testing::soundingSegments;

struct PitchCase {
  const char* name;
  char channel;
  NesVoice voice;
  int divider;             // 16 for pulse, 32 for triangle
  std::vector<int> notes;  // note numbers, 12 x octave + semitone
};

class PitchTest : public ::testing::TestWithParam<PitchCase> {};

std::string scaleOf(char channel, const std::vector<int>& notes) {
  static const char* const kNames[] = {"c",  "c+", "d",  "d+", "e",  "f",
                                       "f+", "g",  "g+", "a",  "a+", "b"};
  std::string mml = std::string(1, channel) + " q6 l4";
  for (int number : notes) mml += " o" + std::to_string(number / 12) + kNames[number % 12];
  return mml + "\n";
}

TEST_P(PitchTest, EachNoteSoundsAtTheNearestTimerValuesFrequency) {
  const PitchCase& c = GetParam();
  const Recording recording =
      hear(scaleOf(c.channel, c.notes), c.voice, 0.5 * static_cast<double>(c.notes.size()) + 0.5);
  const std::vector<Segment> segments = soundingSegments(recording);
  ASSERT_EQ(segments.size(), c.notes.size());
  for (std::size_t i = 0; i < c.notes.size(); ++i) {
    const TimerPitch expected = nearestTimerPitch(c.notes[i], c.divider);
    EXPECT_NEAR(pitchHz(recording, segments[i]), expected.hz, expected.stepHz / 4) << "note " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Notes, PitchTest,
    ::testing::Values(
        // From o1 a (55 Hz, the pulse's floor that needs the sweep set) to o7 b.
        PitchCase{"Pulse1", 'A', NesVoice::Pulse1, 16, {21, 24, 36, 47, 48, 57, 60, 69, 81, 93}},
        PitchCase{"Pulse2Sharps", 'B', NesVoice::Pulse2, 16, {37, 42, 49, 54, 61, 66, 73, 78}},
        PitchCase{"Triangle", 'C', NesVoice::Triangle, 32, {9, 21, 28, 40, 45, 57, 64, 76}}),
    [](const auto& info) { return std::string(info.param.name); });

// Expected onsets, in frames, of notes of the given lengths played one after
// the other (each 14400 / (tempo x n) frames, dots counted in).
struct Step {
  int tempo;
  int noteValue;
  int dots = 0;
};

Rational stepFrames(const Step& step) {
  Rational length(14400, static_cast<std::int64_t>(step.tempo) * step.noteValue);
  Rational part = length;
  for (int i = 0; i < step.dots; ++i) {
    part = part * Rational(1, 2);
    length += part;
  }
  return length;
}

// An intro, then a loop whose pass is no whole number of frames, so that
// every pass starts at another fraction of a frame.
struct LoopOnsetCase {
  const char* name;
  const char* mml;
  std::vector<Step> intro, pass;
  int passes;
};

class LoopOnsetTest : public ::testing::TestWithParam<LoopOnsetCase> {};

TEST_P(LoopOnsetTest, EveryOnsetOfEveryPassIsOnTheFrameNearestItsExactTime) {
  const LoopOnsetCase& c = GetParam();
  std::vector<Rational> expected;
  Rational now;
  for (const Step& step : c.intro) {
    expected.push_back(now);
    now += stepFrames(step);
  }
  for (int k = 0; k < c.passes; ++k) {
    for (const Step& step : c.pass) {
      expected.push_back(now);
      now += stepFrames(step);
    }
  }
  const Recording recording = hear(c.mml, NesVoice::Pulse1, now.toDouble() * kFrame + 0.2);
  const std::vector<double> heard = onsetFrames(soundingSegments(recording));
  ASSERT_GE(heard.size(), expected.size());
  // Passes used to place their events from the pass's start, up to a frame
  // off. Onsets are counted from the first, on frame 0.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(heard[i], static_cast<double>(expected[i].roundNearest()), 0.25) << "onset " << i;
  }
}

// A tempo change at every note: the exact times' fractions soon pass 64
// bits, and every note must still be heard where the score puts it.
struct TempoRampCase {
  const char* name;
  int firstTempo;
  int step;  // added to the tempo after each note
};

class TempoRampTest : public ::testing::TestWithParam<TempoRampCase> {};

TEST_P(TempoRampTest, EveryNoteOfTwoHundredTemposStartsWithinAFrameOfTheScore) {
  const TempoRampCase& c = GetParam();
  const int notes = 200;
  std::string mml = "A q4 o6 l8";
  std::vector<Rational> expected;
  Rational now;
  for (int i = 0; i < notes; ++i) {
    const int tempo = c.firstTempo + i * c.step;
    mml += " t" + std::to_string(tempo) + " a";
    expected.push_back(now);
    now += stepFrames({tempo, 8});
  }
  EXPECT_FALSE(now.fitsParts()) << "the times stay within 64 bits: no test of the large ones";
  const Recording recording = hear(mml + "\n", NesVoice::Pulse1, now.toDouble() * kFrame + 0.5);
  const std::vector<double> heard = onsetFrames(soundingSegments(recording));
  ASSERT_EQ(heard.size(), expected.size());
  // Each note is heard on the frame nearest its exact time, give or take
  // what measuring a sound's start costs.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(heard[i], static_cast<double>(expected[i].roundNearest()), 0.25) << "onset " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Tempos, TempoRampTest,
                         ::testing::Values(TempoRampCase{"Accelerando", 51, 1},
                                           TempoRampCase{"Ritardando", 250, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Loops, LoopOnsetTest,
                         ::testing::Values(
                             // Passes of 720/7 frames: the driver compares one byte.
                             LoopOnsetCase{"SeventhsOfAFrame",
                                           "A q4 o6 t140 a8 L a8. a16 a8 a8 a4\n",
                                           {{140, 8}},
                                           {{140, 8, 1}, {140, 16}, {140, 8}, {140, 8}, {140, 4}},
                                           40},
                             // Two tempos in a pass: two bytes.
                             LoopOnsetCase{"TempoChangesInThePass",
                                           "A q4 o6 t150 a8 a8. L t133 a8. a16 t97 a8 a4\n",
                                           {{150, 8}, {150, 8, 1}},
                                           {{133, 8, 1}, {133, 16}, {97, 8}, {97, 4}},
                                           30},
                             // Three: four bytes.
                             LoopOnsetCase{
                                 "ThreeTemposInThePass",
                                 "A q4 o6 t77 a8. L t133 a8. a16 t97 a8 t101 a8. a16\n",
                                 {{77, 8, 1}},
                                 {{133, 8, 1}, {133, 16}, {97, 8}, {101, 8, 1}, {101, 16}},
                                 30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OnsetTest, TenMinuteSongAtAnAwkwardTempoNeverDrifts) {
  // 14400 / (133 x 8) = 13.53 frames a note, 2660 notes: 10 minutes.
  const int notes = 2660;
  const std::string mml = "A t133 q4 o6 l8 [[a]133]20 r1\n";
  const Rational noteFrames(14400, 133 * 8);
  const Recording recording =
      hear(mml, NesVoice::Pulse1, (noteFrames * Rational(notes)).toDouble() * kFrame + 2.0);
  const std::vector<Segment> segments = soundingSegments(recording);
  ASSERT_EQ(segments.size(), static_cast<std::size_t>(notes));
  // libgme calls play every 16639 microseconds, as the header asks, a
  // little faster than the 29780.5 cycles of a real frame: over ten minutes
  // that alone would move the last notes by 0.6 frames, so time is counted
  // in libgme's frames here.
  const double playedFrame = 16639e-6;
  std::vector<double> heard;
  for (const Segment& segment : segments)
    heard.push_back((segment.onset - segments[0].onset) / playedFrame);
  // Each note is heard on the frame nearest its exact time: within half a
  // frame of the score, and never drifting from that frame.
  double worstFromScore = 0, worstFromNearestFrame = 0;
  for (int i = 0; i < notes; ++i) {
    const Rational exact = noteFrames * Rational(i);
    worstFromScore = std::max(worstFromScore, std::fabs(heard[i] - exact.toDouble()));
    worstFromNearestFrame = std::max(
        worstFromNearestFrame, std::fabs(heard[i] - static_cast<double>(exact.roundNearest())));
  }
  EXPECT_LT(worstFromScore, 1.0) << "the furthest onset from the score, in frames";
  EXPECT_LT(worstFromNearestFrame, 0.25) << "the furthest onset from its frame";
}

TEST(EnvelopeTest, LevelsFollowTheEnvelopeFrameByFrameAndLoop) {
  const std::string mml = "@v3 = { 15 12 9 6 | 3 9 }\nA o5 @v3 a1\n";
  const std::vector<int> envelope = {15, 12, 9, 6, 3, 9, 3, 9, 3, 9};
  const Recording recording = hear(mml, NesVoice::Pulse1, 1.0);
  const std::vector<Segment> segments = soundingSegments(recording);
  ASSERT_FALSE(segments.empty());
  const std::vector<double> levels =
      levelPerFrame(recording, segments[0].onset - 0.0005, envelope.size());
  for (std::size_t i = 0; i < envelope.size(); ++i) {
    EXPECT_NEAR(levels[i] / levels[0], envelope[i] / 15.0, 0.06) << "frame " << i;
  }
}

TEST(EnvelopeTest, VolumeCommandEndsTheEnvelope) {
  const std::string mml = "@v0 = { 15 3 }\nA o5 @v0 a4 v6 a4\n";
  const Recording recording = hear(mml, NesVoice::Pulse1, 1.2);
  const std::vector<Segment> segments = soundingSegments(recording);
  ASSERT_FALSE(segments.empty());
  const double onset = segments[0].onset - 0.0005;
  const std::vector<double> levels = levelPerFrame(recording, onset, 60);
  EXPECT_NEAR(levels[10] / levels[0], 3.0 / 15.0, 0.06);
  EXPECT_NEAR(levels[40] / levels[0], 6.0 / 15.0, 0.06);
}

TEST(EnvelopeTest, SlurredNoteGoesOnWithTheEnvelopeAndANewNoteRestartsIt) {
  const std::string mml = "@v1 = { 15 8 4 }\nA o5 @v1 a4 & b4 a4\n";
  const Recording recording = hear(mml, NesVoice::Pulse1, 2.0);
  const std::vector<Segment> segments = soundingSegments(recording);
  ASSERT_FALSE(segments.empty());
  const std::vector<double> levels = levelPerFrame(recording, segments[0].onset - 0.0005, 64);
  EXPECT_NEAR(levels[31] / levels[0], 4.0 / 15.0, 0.06) << "the slurred note";
  EXPECT_NEAR(levels[60] / levels[0], 1.0, 0.06) << "the next note";
}

// Commands between slurred notes used to be lost when the pitch stayed the
// same, and a volume after an envelope was lost on a new pitch.
struct SlurChangeCase {
  const char* name;
  const char* mml;    // 12 frames, then 24 frames slurred
  double levelAfter;  // the second part's level, the first's being 1
};

class SlurChangeTest : public ::testing::TestWithParam<SlurChangeCase> {};

TEST_P(SlurChangeTest, ChangeAppliesInsideTheHeldNoteWithoutANewAttack) {
  const SlurChangeCase& c = GetParam();
  const Recording recording = hear(c.mml, NesVoice::Pulse1, 1.0);
  const std::vector<Segment> segments = soundingSegments(recording);
  ASSERT_EQ(segments.size(), 1u) << "one sound, never broken";
  EXPECT_NEAR(segments[0].length() / kFrame, 36, 0.6);
  const std::vector<double> levels = levelPerFrame(recording, segments[0].onset - 0.0005, 36);
  EXPECT_NEAR(levels[11] / levels[0], 1.0, 0.06) << "the first part";
  EXPECT_NEAR(levels[12] / levels[0], c.levelAfter, 0.06) << "the change's first frame";
  EXPECT_NEAR(levels[30] / levels[0], c.levelAfter, 0.06) << "the second part";
}

INSTANTIATE_TEST_SUITE_P(
    Slurs, SlurChangeTest,
    ::testing::Values(SlurChangeCase{"VolumeOnTheSamePitch", "A o5 a%12 & v6 a%24\n", 6.0 / 15},
                      SlurChangeCase{"EnvelopeOnTheSamePitch",
                                     "@v1 = { 9 }\nA o5 a%12 & @v1 a%24\n", 9.0 / 15},
                      SlurChangeCase{"VolumeAfterAnEnvelopeOnANewPitch",
                                     "@v0 = { 15 }\nA o5 @v0 a%12 & v6 b%24\n", 6.0 / 15}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SlurChangeTest, DutyChangesInsideTheHeldNoteAndThePhaseRunsOn) {
  const Recording recording = hear("A o5 @0 a%30 & @2 a%30\n", NesVoice::Pulse1, 1.3);
  const std::vector<Segment> segments = soundingSegments(recording);
  ASSERT_EQ(segments.size(), 1u);
  const double onset = segments[0].onset;
  EXPECT_NEAR(highFraction(recording, {onset, onset + 30 * kFrame}), 0.125, 0.02);
  EXPECT_NEAR(highFraction(recording, {onset + 30 * kFrame, onset + 60 * kFrame}), 0.5, 0.02);
  // A new attack would restart the wave: every period as long as the others.
  const std::vector<double> crossings = risingCrossingTimes(recording, segments[0]);
  ASSERT_GT(crossings.size(), 10u);
  const double period =
      (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);
  for (std::size_t i = 1; i < crossings.size(); ++i) {
    EXPECT_NEAR(crossings[i] - crossings[i - 1], period, period * 0.1) << "period " << i;
  }
}

TEST(SlurLoopTest, SlurBeforeTheLoopPointEndsThereAndTheLoopStartsWithAnAttack) {
  // It used to lose its gate but leave the note after it to attack anew.
  const CompileResult result = compileText("A o6 q4 a4 & L b4 b4\n");
  ASSERT_FALSE(result.hasErrors);
  const Recording recording = tambrel::testing::listen(result.nsf, NesVoice::Pulse1, 150 * kFrame);
  const std::vector<Segment> segments = soundingSegments(recording);
  ASSERT_EQ(segments.size(), 5u);
  const std::vector<double> onsets = onsetFrames(segments);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    EXPECT_NEAR(onsets[i], 30.0 * static_cast<double>(i), 0.6) << "onset " << i;
    EXPECT_NEAR(segments[i].length() / kFrame, 15, 0.6) << "sound " << i;
  }
}

struct DetuneCase {
  const char* name;
  char channel;
  NesVoice voice;
  int divider;
  int detune;  // timer steps up
};

class DetuneTest : public ::testing::TestWithParam<DetuneCase> {};

TEST_P(DetuneTest, NotesSoundAtTheirTimerPeriodLessTheDetune) {
  const DetuneCase& c = GetParam();
  const std::string mml =
      std::string(1, c.channel) + " q6 o4 a2 @d" + std::to_string(c.detune) + " a2 o5 a2\n";
  const Recording recording = hear(mml, c.voice, 3.2);
  const std::vector<Segment> segments = soundingSegments(recording);
  ASSERT_EQ(segments.size(), 3u);
  const int notes[] = {57, 57, 69};
  for (std::size_t i = 0; i < 3; ++i) {
    const long timer =
        std::lround(kCpu / (c.divider * equalTemperedHz(notes[i]))) - 1 - (i == 0 ? 0 : c.detune);
    const double hz = kCpu / (c.divider * (timer + 1.0));
    EXPECT_NEAR(pitchHz(recording, segments[i]), hz, hz * 0.001) << "note " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Detunes, DetuneTest,
                         ::testing::Values(DetuneCase{"PulseUp", 'A', NesVoice::Pulse1, 16, 3},
                                           DetuneCase{"PulseDown", 'B', NesVoice::Pulse2, 16, -5},
                                           DetuneCase{"Triangle", 'C', NesVoice::Triangle, 32, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PitchEnvelopeCase {
  const char* name;
  char channel;
  NesVoice voice;
  int divider;  // 16 for pulse, 32 for triangle
  int offset;   // timer steps up in the envelope's second part, down in its third
};

class PitchEnvelopeTest : public ::testing::TestWithParam<PitchEnvelopeCase> {};

// Four frames at the note's pitch, then for ever four frames `offset` timer
// steps up and four down: each frame sounds the timer period the envelope
// gives it, from the note's first frame on.
TEST_P(PitchEnvelopeTest, EachFramePlaysTheTimerPeriodTheEnvelopeGivesIt) {
  const PitchEnvelopeCase& c = GetParam();
  const std::string up = std::to_string(c.offset) + " ", down = "-" + up;
  const std::string mml = "@p0 = { 0 0 0 0 | " + up + up + up + up + down + down + down + down +
                          "}\n" + std::string(1, c.channel) + " o4 @p0 a%40\n";
  const Recording recording = hear(mml, c.voice, 1.0);
  const std::vector<Segment> segments = soundingSegments(recording);
  ASSERT_EQ(segments.size(), 1u);
  const long timer = std::lround(kCpu / (c.divider * equalTemperedHz(57))) - 1;
  const double onset = segments[0].onset;
  for (int frame = 0; frame < 36; ++frame) {
    if (frame % 4 == 0 || frame % 4 == 3) continue;  // frames apart from their neighbours
    const int part = frame < 4 ? 0 : ((frame - 4) / 4) % 2 == 0 ? 1 : -1;
    const double hz = kCpu / (c.divider * static_cast<double>(timer - part * c.offset + 1));
    const Segment window{onset + (frame - 1) * kFrame, onset + (frame + 2) * kFrame};
    EXPECT_NEAR(pitchHz(recording, window, kFrame), hz, hz * 0.01) << "frame " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(
    PitchEnvelopes, PitchEnvelopeTest,
    ::testing::Values(PitchEnvelopeCase{"Pulse", 'A', NesVoice::Pulse1, 16, 40},
                      PitchEnvelopeCase{"Triangle", 'C', NesVoice::Triangle, 32, 20}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReleaseCase {
  const char* name;
  const char* mml;  // a 30-frame note played with envelope 5
  int gateFrames;   // where the release part starts
};

class ReleaseTest : public ::testing::TestWithParam<ReleaseCase> {};

// After the gate the release part plays, its last level held, instead of
// silence; the next note attacks as ever, and the channel's end silences.
TEST_P(ReleaseTest, AfterTheGateTheReleasePartPlaysFrameByFrame) {
  const ReleaseCase& c = GetParam();
  const std::string mml = std::string("@v5 = { 12 | 12 > 9 6 3 }\n") + c.mml;
  const Recording recording = hear(mml, NesVoice::Pulse1, 1.2);
  const std::vector<Segment> segments = soundingSegments(recording);
  ASSERT_FALSE(segments.empty());
  EXPECT_NEAR(segments[0].length(), 60 * kFrame, 0.6 * kFrame)
      << "one sound through both notes and the second's release, to the channel's end";
  const std::vector<double> levels = levelPerFrame(recording, segments[0].onset - 0.0005, 36);
  const double full = levels[0];
  for (int frame = 0; frame < 36; ++frame) {
    const int step = frame < 30 ? frame - c.gateFrames : -1;
    const double expected = step < 0 ? 12 : step == 0 ? 9 : step == 1 ? 6 : 3;
    EXPECT_NEAR(levels[std::size_t(frame)] / full, expected / 12, 0.06) << "frame " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(Releases, ReleaseTest,
                         ::testing::Values(ReleaseCase{"AfterTheGate", "A o5 q4 @v5 a4 a4\n", 15},
                                           ReleaseCase{"AfterAnEarlyRelease",
                                                       "A o5 @q6 @v5 a4 a4\n", 24}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PitchEnvelopeTest, OnNoiseAnOffsetCountsNoiseNotesUp) {
  // Twenty frames at o0 a (noise period 128 cycles), then three noise notes
  // up, o1 c (32): short noise repeats every 93 steps of its period.
  std::string zeros;
  for (int frame = 0; frame < 20; ++frame) zeros += "0 ";
  const Recording recording =
      hear("@p0 = { " + zeros + "3 }\nD @1 @p0 o0 a%40\n", NesVoice::Noise, 1.0);
  const std::vector<Segment> segments = soundingSegments(recording);
  ASSERT_EQ(segments.size(), 1u);
  const double onset = segments[0].onset;
  const Segment before{onset, onset + 20 * kFrame}, after{onset + 20 * kFrame, onset + 40 * kFrame};
  EXPECT_GT(autocorrelation(recording, before, 93.0 * 128 / kCpu), 0.9);
  EXPECT_LT(autocorrelation(recording, before, 93.0 * 32 / kCpu), 0.6) << "not yet moved";
  EXPECT_GT(autocorrelation(recording, after, 93.0 * 32 / kCpu), 0.9);
}

struct GateCase {
  const char* name;
  NesVoice voice;
  const char* mml;
  std::vector<double> soundFrames;  // how long each sound lasts
};

class GateTest : public ::testing::TestWithParam<GateCase> {};

TEST_P(GateTest, NotesSoundForTheirGateThenFallSilent) {
  const GateCase& c = GetParam();
  const Recording recording = hear(c.mml, c.voice, 3.0);
  const std::vector<Segment> segments = soundingSegments(recording);
  ASSERT_EQ(segments.size(), c.soundFrames.size());
  for (std::size_t i = 0; i < segments.size(); ++i) {
    EXPECT_NEAR(segments[i].length() / kFrame, c.soundFrames[i], 0.5) << "sound " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Gates, GateTest,
    ::testing::Values(
        GateCase{"EighthsOfTheLength", NesVoice::Pulse1, "A o6 q4 a4 q7 a4 q2 a4", {15, 26, 8}},
        GateCase{"SlurHasNoGateCutNorNewAttack", NesVoice::Pulse1, "A o6 q4 a4 & b4 a4", {45, 15}},
        GateCase{"TieJoinsTheLengths", NesVoice::Pulse1, "A o6 q4 a4^4 a4", {30, 15}},
        GateCase{"EarlyReleaseFramesBeforeTheEnd",
                 NesVoice::Pulse1,
                 "A o6 @q4 a4 a8 @q0 a4",
                 {26, 11, 30}},
        GateCase{
            "EarlierOfGateAndEarlyRelease", NesVoice::Pulse1, "A o6 q6 @q10 a4 a2 r4", {20, 45}},
        GateCase{
            "TriangleVolumeZeroSilences", NesVoice::Triangle, "C o5 q4 a4 v0 a4 v9 a4", {15, 15}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToneTest, DutyFollowsTheToneCommand) {
  const Recording recording = hear("A o4 q6 l4 @0 a @1 a @2 a @3 a\n", NesVoice::Pulse1, 2.5);
  const std::vector<Segment> segments = soundingSegments(recording);
  ASSERT_EQ(segments.size(), 4u);
  const double duties[] = {0.125, 0.25, 0.5, 0.75};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(highFraction(recording, segments[i]), duties[i], 0.02) << "duty " << i;
  }
}

TEST(ToneTest, DutyEnvelopeSetsTheDutyFrameByFrameAndToneReturnsAfterIt) {
  std::string eighths;
  for (int frame = 0; frame < 20; ++frame) eighths += "0 ";
  const Recording recording =
      hear("@t0 = { " + eighths + "3 }\nA o5 @2 @t0 a%40 & @t a%30\n", NesVoice::Pulse1, 1.4);
  const std::vector<Segment> segments = soundingSegments(recording);
  ASSERT_EQ(segments.size(), 1u) << "the slurred note does not attack anew";
  const double onset = segments[0].onset;
  const double duties[] = {0.125, 0.75, 0.5};
  const double windows[] = {0, 20, 40, 70};
  for (std::size_t i = 0; i < 3; ++i) {
    const Segment part{onset + windows[i] * kFrame, onset + windows[i + 1] * kFrame};
    EXPECT_NEAR(highFraction(recording, part), duties[i], 0.02) << "part " << i;
  }
}

TEST(ToneTest, NoiseNotePicksThePeriodAndToneTheMode) {
  // Short noise repeats every 93 steps of its period; normal noise does not.
  const int periods[] = {4, 8, 16, 32, 64, 96, 128, 160, 202, 254, 380, 508, 762, 1016, 2034, 4068};
  const Recording recording =
      hear("D o0 q6 l4 @1 a g f e @0 a\n", NesVoice::Noise, 3.0);  // numbers 9, 7, 5, 4, then 9
  const std::vector<Segment> segments = soundingSegments(recording);
  ASSERT_EQ(segments.size(), 5u);
  const int numbers[] = {9, 7, 5, 4};
  for (std::size_t i = 0; i < 4; ++i) {
    const double lag = 93.0 * periods[15 - numbers[i]] / kCpu;
    EXPECT_GT(autocorrelation(recording, segments[i], lag), 0.9) << "note " << i;
    // Half that lag is not a repeat: the index is the one the note names.
    EXPECT_LT(autocorrelation(recording, segments[i], lag / 2), 0.6) << "note " << i;
  }
  EXPECT_LT(autocorrelation(recording, segments[4], 93.0 * periods[6] / kCpu), 0.6);
}

TEST(EndTest, ChannelFallsSilentAfterItsLastNoteAndTheSongLoopsWhereItSays) {
  const std::string mml = "A o6 q4 a4 a4\nB o6 q4 a4 L a8 a8\n";
  const Recording ended = hear(mml, NesVoice::Pulse1, 4.0);
  const std::vector<Segment> once = soundingSegments(ended);
  ASSERT_EQ(once.size(), 2u);
  const Recording looped = hear(mml, NesVoice::Pulse2, 4.0);
  const std::vector<double> heard = onsetFrames(soundingSegments(looped));
  ASSERT_GE(heard.size(), 12u);
  for (std::size_t i = 1; i < 12; ++i) {
    EXPECT_NEAR(heard[i], 30.0 + 15.0 * static_cast<double>(i - 1), 0.6) << "onset " << i;
  }
}

TEST(HeaderTest, TitleArtistAndCopyrightReachThePlayer) {
  NsfPlayer player(nsfOf("#TITLE Night Drive\n#COMPOSER Tambrel Team\n#COPYRIGHT 2026 Us\nA c\n"));
  const tambrel::testing::TrackInfo info = player.info();
  EXPECT_EQ(info.title, "Night Drive");
  EXPECT_EQ(info.artist, "Tambrel Team");
  EXPECT_EQ(info.copyright, "2026 Us");
}

}  // namespace
}  // namespace tambrel::mml::testing
