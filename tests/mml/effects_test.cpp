// The effects that move a note's pitch as it sounds, heard through libgme.
#include <algorithm>
#include <cmath>

#include "listening_fixture.hpp"

namespace tambrel::mml::testing {
namespace {

using tambrel::testing::autocorrelation;
using tambrel::testing::highFraction;
using tambrel::testing::levelPerFrame;
using tambrel::testing::pitchHz;
using tambrel::testing::soundingSegments;

double centsBetween(double hz, double referenceHz) { return 1200 * std::log2(hz / referenceHz); }

// The pitch heard over three frames about each frame of a note, in cents
// from `referenceHz`, from its first frame on.
std::vector<double> centsPerFrame(const Recording& recording, double onset, int frames,
                                  double referenceHz) {
  std::vector<double> cents;
  for (int frame = 0; frame < frames; ++frame) {
    const Segment window{onset + (frame - 1) * kFrame, onset + (frame + 2) * kFrame};
    cents.push_back(centsBetween(pitchHz(recording, window, 0), referenceHz));
  }
  return cents;
}

struct VibratoCase {
  const char* name;
  int octave;
};

class VibratoTest : public ::testing::TestWithParam<VibratoCase> {};

// `@m0 = { 12, 8, 40 }`: twelve frames at the note's pitch, then a swing 40
// cents up and down, a quarter of it in 8 frames, on a low note as on a high
// one (within a step of its timer); a slurred note goes on swinging from its
// own pitch without waiting again. The notes' swings stay within one timer
// high byte, whose write would restart the pulse's phase with a click.
TEST_P(VibratoTest, SwingsByItsDepthInCentsAfterItsDelayAndThroughASlur) {
  const VibratoCase& c = GetParam();
  const std::string mml =
      "@m0 = { 12, 8, 40 }\nA o" + std::to_string(c.octave) + " @m0 g%80 & g+%60 r%10\n";
  const Recording recording = hear(mml, NesVoice::Pulse1, 3.0);
  const std::vector<Segment> segments = soundingSegments(recording);
  ASSERT_EQ(segments.size(), 1u);
  const int g = 12 * c.octave + 7;
  const TimerPitch note = nearestTimerPitch(g, 16), slurred = nearestTimerPitch(g + 1, 16);
  // One timer step, in cents: the finest the swing can be heard.
  const double step = centsBetween(note.hz + note.stepHz, note.hz);
  const std::vector<double> cents = centsPerFrame(recording, segments[0].onset, 140, note.hz);
  for (int frame = 2; frame <= 11; ++frame) EXPECT_NEAR(cents[frame], 0, 2) << "frame " << frame;
  const auto [low, high] = std::minmax_element(cents.begin() + 13, cents.begin() + 78);
  EXPECT_NEAR(*high, 40, step + 3);
  EXPECT_NEAR(*low, -40, step + 3);
  // The first peak is a quarter swing after the delay.
  EXPECT_NEAR(std::distance(cents.begin(), std::max_element(cents.begin(), cents.begin() + 30)),
              12 + 8, 2);
  const double toB = centsBetween(slurred.hz, note.hz);
  const auto [slurLow, slurHigh] = std::minmax_element(cents.begin() + 82, cents.begin() + 138);
  EXPECT_NEAR(*slurHigh - toB, 40, step + 3);
  EXPECT_NEAR(*slurLow - toB, -40, step + 3);
}

INSTANTIATE_TEST_SUITE_P(Octaves, VibratoTest,
                         ::testing::Values(VibratoCase{"LowO2", 2}, VibratoCase{"HighO5", 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// `@m` alone, and a depth of 0, play the notes after them steady.
TEST(VibratoTest, NoneAndDepthZeroPlayTheNoteSteady) {
  const Recording recording =
      hear("@m0 = { 0, 4, 50 }\n@m1 = { 0, 4, 0 }\nA o4 @m0 a%30 @m a%30 @m1 a%30\n",
           NesVoice::Pulse1, 2.0);
  const std::vector<Segment> segments = soundingSegments(recording);
  ASSERT_EQ(segments.size(), 1u);
  const double hz = nearestTimerPitch(57, 16).hz;
  const std::vector<double> cents = centsPerFrame(recording, segments[0].onset, 88, hz);
  EXPECT_GT(*std::max_element(cents.begin() + 2, cents.begin() + 28), 30);
  for (int frame = 32; frame < 88; ++frame) EXPECT_NEAR(cents[frame], 0, 2) << "frame " << frame;
}

struct ArpeggioCase {
  const char* name;
  const char* mml;  // a 48-frame o4 c on the channel, its notes 4 frames each
  NesVoice voice;
  int divider;                 // 16 for pulse, 32 for triangle
  int detune;                  // timer steps up
  std::vector<int> semitones;  // in turn, from the note's first frame
};

class ArpeggioTest : public ::testing::TestWithParam<ArpeggioCase> {};

// An arpeggio plays each of its semitones for its frames in turn: each frame
// sounds the timer period of that note, less the detune.
TEST_P(ArpeggioTest, EachFramePlaysTheNoteOfItsSemitone) {
  const ArpeggioCase& c = GetParam();
  const Recording recording = hear(c.mml, c.voice, 1.5);
  const std::vector<Segment> segments = soundingSegments(recording);
  ASSERT_EQ(segments.size(), 1u);
  const double onset = segments[0].onset;
  for (int frame = 0; frame < 48; ++frame) {
    if (frame % 4 != 1 && frame % 4 != 2) continue;  // frames apart from their neighbours
    const int semitone = c.semitones[static_cast<std::size_t>(frame / 4) % c.semitones.size()];
    const long timer = std::lround(kCpu / (c.divider * equalTemperedHz(48 + semitone))) - 1;
    const double hz = kCpu / (c.divider * static_cast<double>(timer - c.detune + 1));
    const Segment window{onset + (frame - 1) * kFrame, onset + (frame + 2) * kFrame};
    EXPECT_NEAR(pitchHz(recording, window, kFrame), hz, hz * 0.003) << "frame " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Arpeggios, ArpeggioTest,
    ::testing::Values(
        ArpeggioCase{"DefinedWithALoopAndADetune",
                     "@n0 = { 0 0 0 0 | 12 12 12 12 7 7 7 7 -5 -5 -5 -5 }\nA o4 @d3 @n0 c%48\n",
                     NesVoice::Pulse1,
                     16,
                     3,
                     {0, 12, 7, -5, 12, 7, -5, 12, 7, -5, 12, 7}},
        ArpeggioCase{
            "ChordOnTheTriangle", "C o4 c%48:047/4\n", NesVoice::Triangle, 32, 0, {0, 4, 7}},
        ArpeggioCase{"ChordOfTwoOnPulse", "B o4 c%48:09/4\n", NesVoice::Pulse2, 16, 0, {0, 9}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SlideCase {
  const char* name;
  const char* mml;  // o4 c for 30 frames, then a g of 40 frames that slides
  int frames;       // the slide's
};

class SlideTest : public ::testing::TestWithParam<SlideCase> {};

// From the c's pitch the g's timer moves in equal steps each frame, and from
// the slide's last frame on it plays exactly the g's.
TEST_P(SlideTest, MovesInEqualStepsAndEndsExactlyOnTheNote) {
  const SlideCase& c = GetParam();
  const Recording recording = hear(c.mml, NesVoice::Pulse1, 1.5);
  const std::vector<Segment> segments = soundingSegments(recording);
  ASSERT_EQ(segments.size(), 1u);
  const auto timerOf = [](int note) {
    return static_cast<double>(std::lround(kCpu / (16 * equalTemperedHz(note))) - 1);
  };
  const double from = timerOf(48), to = timerOf(55);
  const double start = segments[0].onset + 30 * kFrame;
  for (int frame = 1; frame < 39; frame += 3) {
    const double timer =
        frame >= c.frames ? to : from + (to - from) * frame / static_cast<double>(c.frames);
    const double hz = kCpu / (16 * (timer + 1));
    const Segment window{start + (frame - 1) * kFrame, start + (frame + 2) * kFrame};
    // Within a timer step, or exactly once the slide is over.
    const double allowed = frame > c.frames ? hz * 0.002 : hz / timer;
    EXPECT_NEAR(pitchHz(recording, window, kFrame), hz, allowed) << "frame " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Slides, SlideTest,
    ::testing::Values(SlideCase{"GlideOverFrames", "A o4 c%30 @g20 g%40\n", 20},
                      SlideCase{"GlideIntoASlurredNote", "A o4 @g20 c%30 & g%40\n", 20},
                      // c to g is 704 cents on their timers: 29 frames at 25 a frame.
                      SlideCase{"SlideAtARate", "A o4 @s25 c%30 g%40\n", 29}),
    [](const auto& info) { return std::string(info.param.name); });

struct EnvelopeReleaseCase {
  const char* name;
  const char* definition;  // of envelope 0, before and after its '>'
  const char* use;         // the command that uses it
  double releaseHz;        // the o4 a heard after the gate, 0: at its own pitch
  double releaseDuty;      // the fraction of a period high after the gate
};

class EnvelopeReleaseTest : public ::testing::TestWithParam<EnvelopeReleaseCase> {};

// Once the gate of a note that sounds on in its volume envelope's release
// part has passed, a pitch, arpeggio or duty envelope plays its own release
// part instead of its sustain.
TEST_P(EnvelopeReleaseTest, AfterTheGateItsReleasePartPlays) {
  const EnvelopeReleaseCase& c = GetParam();
  const std::string mml =
      std::string("@v0 = { 12 > 12 }\n") + c.definition + "\nA o4 @v0 " + c.use + " q4 a%40\n";
  const Recording recording = hear(mml, NesVoice::Pulse1, 1.0);
  const std::vector<Segment> segments = soundingSegments(recording);
  ASSERT_EQ(segments.size(), 1u);
  const double onset = segments[0].onset, a = nearestTimerPitch(57, 16).hz;
  const Segment sustain{onset + 4 * kFrame, onset + 18 * kFrame};
  const Segment release{onset + 22 * kFrame, onset + 38 * kFrame};
  EXPECT_NEAR(pitchHz(recording, sustain, 0), a, a * 0.003);
  EXPECT_NEAR(highFraction(recording, sustain, 0), 0.5, 0.05);
  const double releaseHz = c.releaseHz > 0 ? c.releaseHz : a;
  EXPECT_NEAR(pitchHz(recording, release, 0), releaseHz, releaseHz * 0.003);
  EXPECT_NEAR(highFraction(recording, release, 0), c.releaseDuty, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Releases, EnvelopeReleaseTest,
                         ::testing::Values(
                             // 20 timer steps up from o4 a's 253.
                             EnvelopeReleaseCase{"Pitch", "@p0 = { 0 > 20 }", "@p0",
                                                 kCpu / (16 * 234.0), 0.5},
                             EnvelopeReleaseCase{"Arpeggio", "@n0 = { 0 > 12 }", "@n0",
                                                 nearestTimerPitch(69, 16).hz, 0.5},
                             EnvelopeReleaseCase{"Duty", "@t0 = { 2 > 0 }", "@t0", 0, 0.125}),
                         [](const auto& info) { return std::string(info.param.name); });

// On the noise a duty envelope sets the mode frame by frame: short noise,
// which repeats every 93 steps of its period, for ten frames, then the
// normal noise, which does not, and a slurred note goes on with it.
TEST(NoiseModeEnvelopeTest, DutyEnvelopeSetsTheNoisesModeFrameByFrame) {
  const Recording recording =
      hear("@t0 = { 1 1 1 1 1 1 1 1 1 1 0 }\nD o0 @t0 a%30 & a+%30\n", NesVoice::Noise, 1.5);
  const std::vector<Segment> segments = soundingSegments(recording);
  ASSERT_EQ(segments.size(), 1u);
  const double onset = segments[0].onset;
  // o0 a plays period index 6, 128 CPU cycles a step.
  const double lag = 93.0 * 128 / kCpu;
  EXPECT_GT(autocorrelation(recording, {onset, onset + 10 * kFrame}, lag, 0.005), 0.9);
  EXPECT_LT(autocorrelation(recording, {onset + 12 * kFrame, onset + 30 * kFrame}, lag, 0.005),
            0.6);
  // o0 a+ plays index 5, 96 cycles a step: still the normal noise.
  EXPECT_LT(autocorrelation(recording, {onset + 32 * kFrame, onset + 58 * kFrame}, 93.0 * 96 / kCpu,
                            0.005),
            0.6);
}

// `@h0 = { 8, 0, 7 }`: every 8 half frames (4 frames) the hardware takes
// 1/128 of the period off (one more on pulse 1), so the pitch rises step by
// step; `@h` turns it off and the next note, an octave lower, plays steady.
TEST(SweepTest, TheHardwareRaisesThePitchAndTheNextNotePlaysSteady) {
  const Recording recording =
      hear("@h0 = { 8, 0, 7 }\nA o3 @h0 c%60 @h < c%30\n", NesVoice::Pulse1, 2.0);
  const std::vector<Segment> segments = soundingSegments(recording);
  ASSERT_EQ(segments.size(), 1u);
  const double onset = segments[0].onset;
  const TimerPitch c3 = nearestTimerPitch(36, 16), c2 = nearestTimerPitch(24, 16);
  const auto heard = [&](double from, double to) {
    return pitchHz(recording, {onset + from * kFrame, onset + to * kFrame}, 0);
  };
  // Within its first change.
  EXPECT_NEAR(heard(0.5, 2.5), c3.hz, c3.hz * 0.01);
  // After some 14 changes of 1/128 and a step, some 14 x 15 cents higher.
  const double late = centsBetween(heard(55, 58), c3.hz);
  EXPECT_GT(late, 160);
  EXPECT_LT(late, 260);
  EXPECT_NEAR(heard(64, 88), c2.hz, c2.hz * 0.002);
}

struct LevelsCase {
  const char* name;
  const char* mml;
  std::vector<int> levels;  // heard frame by frame from the first note's onset, out of 15
};

class LevelsTest : public ::testing::TestWithParam<LevelsCase> {};

// What an envelope's holds and ramps spell out, and what the channel's level
// makes of an envelope and of a volume, as heard frame by frame against a
// first frame at 15.
TEST_P(LevelsTest, EachFramePlaysItsLevel) {
  const LevelsCase& c = GetParam();
  const Recording recording = hear(c.mml, NesVoice::Pulse1, 1.5);
  const std::vector<Segment> segments = soundingSegments(recording);
  ASSERT_FALSE(segments.empty());
  const std::vector<double> heard =
      levelPerFrame(recording, segments[0].onset - 0.0005, c.levels.size());
  for (std::size_t i = 0; i < c.levels.size(); ++i) {
    EXPECT_NEAR(heard[i] / heard[0], c.levels[i] / 15.0, 0.06) << "frame " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LevelsTest,
    ::testing::Values(LevelsCase{"HoldAndRamp",
                                 "@v3 = { 15:3 12~4:5 | 8 6 }\nA o5 @v3 a1\n",
                                 {15, 15, 15, 12, 10, 8, 6, 4, 8, 6, 8, 6}},
                      LevelsCase{"ChannelLevelScalesTheEnvelopeAndTheVolume",
                                 "@v3 = { 15 12 9 6 }\nA o5 a%3 @l10 @v3 a%5 v12 a%3 @l15 a%2\n",
                                 {15, 15, 15, 10, 8, 6, 4, 4, 8, 8, 8, 12, 12}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tambrel::mml::testing
