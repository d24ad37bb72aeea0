/*
 * Compiles short songs and checks the length in frames that songLength works out from their
 * channels: the time up to the loop, and the length of one pass if there is a loop.
 */
#include "tambrel/mml/song_length.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "mml_fixture.hpp"

namespace tambrel::mml::testing {
namespace {

struct LengthCase {
  const char* name;
  const char* mml;
  // Without a loop this is the whole song. In the first row channel A ends at 4 x 12 = 48 and B at
  // 5 x 24 = 120, so 120 counts.
  double introFrames;
  std::optional<double> loopFrames;
};

void PrintTo(const LengthCase& row, std::ostream* out) { *out << row.name; }

class SongLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(SongLengthTest, TheRenderersLengthFromTheCompiledChannels) {
  const LengthCase& c = GetParam();
  const CompileResult result = compileText(c.mml);
  ASSERT_FALSE(result.hasErrors) << result.formattedDiagnostics();
  const render::SongLength length = songLength(result.song);
  EXPECT_TRUE(length.intro.inFrames());
  EXPECT_DOUBLE_EQ(length.intro.count(), c.introFrames);
  // Stops here if only one side has a loop, as the comparison below reads both values.
  ASSERT_EQ(length.loop.has_value(), c.loopFrames.has_value());
  if (c.loopFrames) {
    EXPECT_DOUBLE_EQ(length.loop->count(), *c.loopFrames);
  }
}

// At tempo 150 an eighth is 12 frames; at 140 it is 90/7.
INSTANTIATE_TEST_SUITE_P(
    Songs, SongLengthTest,
    ::testing::Values(
        LengthCase{"EndsWithItsLongestChannel", "A t150 l8 c d e f\nB t150 l4 c d e f g\n", 120,
                   std::nullopt},
        LengthCase{"LoopsAfterItsIntro", "A t150 l8 r4 L c d e f g a b > c\n", 24, 96.0},
        LengthCase{"TheLongestPassBetweenFrames",
                   "A t150 l8 r2 L c d e f\nB t140 l8 r2 L c d e f\n", 360.0 / 7, 360.0 / 7}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tambrel::mml::testing
