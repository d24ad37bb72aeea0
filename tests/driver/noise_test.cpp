#include <gtest/gtest.h>

#include <array>

#include "song_fixture.hpp"

namespace tambrel::driver::testing {
namespace {

using tambrel::testing::autocorrelation;
using tambrel::testing::Recording;
using tambrel::testing::Segment;
using tambrel::testing::soundingSegments;

constexpr std::array<int, 16> kNoisePeriods{4,   8,   16,  32,  64,  96,   128,  160,
                                            202, 254, 380, 508, 762, 1016, 2034, 4068};
constexpr int kShortSequenceSteps = 93;  // mode 1 repeats after 93 shift clocks

double periodSeconds(int index) { return kNoisePeriods[std::size_t(index)] / kCpuHz; }

struct NoiseHeard {
  Recording recording;
  Segment segment;
};

// The noise note played after one of the other mode and index, so that the
// driver has to write both.
NoiseHeard hearNoise(int index, int mode) {
  Event before = note(static_cast<std::uint16_t>(15 - index), 6);
  before.tone = static_cast<std::uint8_t>(1 - mode);
  before.gateFrames = 3;
  Event event = note(static_cast<std::uint16_t>(index), 60);
  event.tone = static_cast<std::uint8_t>(mode);
  auto recording = hear(songOf(Voice::Noise, {before, event}), Voice::Noise, 1.3);
  EXPECT_EQ(recording.warning, "");
  const auto segments = soundingSegments(recording);
  EXPECT_EQ(segments.size(), 2u);
  const Segment segment = segments.empty() ? Segment{} : segments.back();
  return {std::move(recording), segment};
}

class ShortNoiseTest : public ::testing::TestWithParam<int> {};

// The metallic mode repeats after 93 steps of its own period, and not after
// 93 steps of a neighbouring index's period.
TEST_P(ShortNoiseTest, RepeatsAfterNinetyThreeStepsOfItsPeriod) {
  const int index = GetParam();
  const auto heard = hearNoise(index, 1);
  const auto correlationAfterSteps = [&](int periodIndex) {
    return autocorrelation(heard.recording, heard.segment,
                           kShortSequenceSteps * periodSeconds(periodIndex));
  };
  EXPECT_GT(correlationAfterSteps(index), 0.95);
  EXPECT_LT(correlationAfterSteps(index - 1), 0.5);
  EXPECT_LT(correlationAfterSteps(index + 1), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Indexes, ShortNoiseTest, ::testing::Values(4, 6, 9, 12),
                         [](const auto& info) { return "Index" + std::to_string(info.param); });

class LongNoiseTest : public ::testing::TestWithParam<int> {};

// The normal mode does not repeat; its bits hold for one period, so its
// correlation falls to one half at a lag of about half a period (a little
// more, since the band limit smooths the edges).
TEST_P(LongNoiseTest, HoldsEachBitForItsPeriod) {
  const int index = GetParam();
  const auto heard = hearNoise(index, 0);
  EXPECT_LT(
      autocorrelation(heard.recording, heard.segment, kShortSequenceSteps * periodSeconds(index)),
      0.3);
  double halfLag = 0;
  for (std::size_t lag = 1; lag < 1000 && halfLag == 0; ++lag) {
    const double seconds = static_cast<double>(lag) / heard.recording.sampleRate;
    if (autocorrelation(heard.recording, heard.segment, seconds) <= 0.5) halfLag = seconds;
  }
  const double ratio = halfLag / (periodSeconds(index) / 2);
  EXPECT_GT(ratio, 1.0);
  EXPECT_LT(ratio, 1.3);
}

INSTANTIATE_TEST_SUITE_P(Indexes, LongNoiseTest, ::testing::Values(10, 11, 12, 13),
                         [](const auto& info) { return "Index" + std::to_string(info.param); });

}  // namespace
}  // namespace tambrel::driver::testing
