#include <gtest/gtest.h>

#include <cmath>

#include "song_fixture.hpp"

namespace tambrel::driver::testing {
namespace {

using tambrel::testing::pitchHz;
using tambrel::testing::soundingSegments;

struct PitchCase {
  const char* name;
  Voice voice;
  std::uint16_t timer;
};

class PitchTest : public ::testing::TestWithParam<PitchCase> {};

// Each note sounds at the frequency of its timer value: closer to it than to
// the frequency of either neighbouring timer value, with room to spare.
TEST_P(PitchTest, SoundsAtTheTimersFrequency) {
  const PitchCase& c = GetParam();
  const auto recording = hear(songOf(c.voice, {note(c.timer, 60)}), c.voice, 1.2);
  EXPECT_EQ(recording.warning, "");
  const auto segments = soundingSegments(recording);
  ASSERT_EQ(segments.size(), 1u);
  const double expected = c.voice == Voice::Triangle ? triangleHz(c.timer) : pulseHz(c.timer);
  const double neighbourGap = expected / (c.timer + 1.0);
  EXPECT_NEAR(pitchHz(recording, segments[0]), expected, neighbourGap / 4);
}

INSTANTIATE_TEST_SUITE_P(Notes, PitchTest,
                         ::testing::Values(PitchCase{"Pulse1A4", Voice::Pulse1, 253},
                                           PitchCase{"Pulse1LowA1NeedsTheSweepSetting",
                                                     Voice::Pulse1, 2033},
                                           PitchCase{"Pulse2HighC7", Voice::Pulse2, 52},
                                           PitchCase{"Pulse2E3", Voice::Pulse2, 677},
                                           PitchCase{"TriangleA2", Voice::Triangle, 507},
                                           PitchCase{"TriangleLowA0", Voice::Triangle, 2033},
                                           PitchCase{"TriangleC6", Voice::Triangle, 106}),
                         [](const auto& info) { return std::string(info.param.name); });

// A note whose timer high byte is the one already written must not write it
// again: that would restart the pulse's phase with a click.
TEST(PhaseTest, RunsOnAcrossNotesThatShareTheTimerHighByte) {
  const auto recording = hear(songOf(Voice::Pulse1, {note(253, 30), note(253, 30), note(250, 30)}),
                              Voice::Pulse1, 1.8);
  const auto segments = soundingSegments(recording);
  ASSERT_EQ(segments.size(), 1u);
  const auto crossings = tambrel::testing::risingCrossingTimes(recording, segments[0]);
  ASSERT_GT(crossings.size(), 100u);
  for (std::size_t i = 1; i < crossings.size(); ++i) {
    const double period = 1 / pulseHz(crossings[i] < segments[0].onset + 60 * kFrame ? 253 : 250);
    EXPECT_NEAR(crossings[i] - crossings[i - 1], period, period / 20) << "crossing " << i;
  }
}

}  // namespace
}  // namespace tambrel::driver::testing
