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

}  // namespace
}  // namespace tambrel::driver::testing
