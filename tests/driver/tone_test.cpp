/*
 * Measures how much of each period a pulse voice spends high for the tone values 0 to 3. Each song
 * plays two notes, and only the second, whose tone is under test, is measured.
 */
#include <gtest/gtest.h>

#include "song_fixture.hpp"

namespace tambrel::driver::testing {
namespace {

using tambrel::testing::highFraction;
using tambrel::testing::soundingSegments;

struct DutyCase {
  const char* name;
  Voice voice;
  std::uint8_t tone;
  double highFraction;
};

void PrintTo(const DutyCase& c, std::ostream* out) { *out << c.name; }

class DutyTest : public ::testing::TestWithParam<DutyCase> {};

TEST_P(DutyTest, PulseSpendsItsDutyOfEachPeriodHigh) {
  const DutyCase& c = GetParam();
  Event event = note(253, 40);
  event.tone = c.tone;
  // A different duty first, so that the note has to change it.
  Event before = note(253, 10);
  // Wraps within the four duties: tone 3 is preceded by tone 0.
  before.tone = static_cast<std::uint8_t>((c.tone + 1) % 4);
  // Five silent frames part the two notes, so that they are heard as separate segments.
  before.gateFrames = 5;
  const auto recording = hear(songOf(c.voice, {before, event}), c.voice, 1.0);
  EXPECT_EQ(recording.warning, "");
  const auto segments = soundingSegments(recording);
  ASSERT_EQ(segments.size(), 2u);
  // Neighbouring duties differ by at least 0.125, so 0.02 tells them apart.
  EXPECT_NEAR(highFraction(recording, segments[1]), c.highFraction, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Duties, DutyTest,
                         ::testing::Values(DutyCase{"Pulse1Eighth", Voice::Pulse1, 0, 0.125},
                                           DutyCase{"Pulse1Quarter", Voice::Pulse1, 1, 0.25},
                                           DutyCase{"Pulse2Half", Voice::Pulse2, 2, 0.5},
                                           DutyCase{"Pulse2ThreeQuarters", Voice::Pulse2, 3, 0.75}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tambrel::driver::testing
