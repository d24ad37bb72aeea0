// The effects that move a note's pitch as it sounds, heard through libgme.
#include <algorithm>
#include <cmath>

#include "listening_fixture.hpp"

namespace tambrel::mml::testing {
namespace {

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

}  // namespace
}  // namespace tambrel::mml::testing
