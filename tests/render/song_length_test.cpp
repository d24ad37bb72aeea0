/*
 * Checks how the spans of a song's channels are combined into one intro and one optional loop,
 * both in frames. Each row gives the channels as a total length and an optional loop start, with
 * the result expected from them.
 */
#include "tambrel/render/song_length.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tambrel::render {
namespace {

struct LengthCase {
  const char* name;
  std::vector<ChannelSpan> channels;
  double introFrames;
  std::optional<double> loopFrames;
};

void PrintTo(const LengthCase& row, std::ostream* out) { *out << row.name; }

class SongLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(SongLengthTest, IntroAndLoopFromTheChannels) {
  const LengthCase& c = GetParam();
  const SongLength length = songLengthOf(c.channels);
  EXPECT_TRUE(length.intro.inFrames());
  EXPECT_DOUBLE_EQ(length.intro.count(), c.introFrames);
  ASSERT_EQ(length.loop.has_value(), c.loopFrames.has_value());
  if (c.loopFrames) {
    EXPECT_DOUBLE_EQ(length.loop->count(), *c.loopFrames);
  }
}

// A channel {240, 48} has a pass of 240 - 48 = 192 frames. Beside it, a channel ending at 300
// outlasts the first pass by 60, so the intro grows from 48 to 108; one ending at 100 changes
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Songs, SongLengthTest,
    ::testing::Values(
        LengthCase{"Silent", {}, 0, std::nullopt},
        LengthCase{
            "NoLoopEndsWithTheLongestChannel", {{120, {}}, {300, {}}, {0, {}}}, 300, std::nullopt},
        LengthCase{"LoopsTogether", {{240, 48.0}, {240, 48.0}}, 48, 192.0},
        LengthCase{"TheLatestLoopStartAndTheLongestPass", {{200, 0.0}, {250, 10.0}}, 10, 240.0},
        LengthCase{
            "AnEndingChannelWithinThePassChangesNothing", {{240, 48.0}, {100, {}}}, 48, 192.0},
        LengthCase{
            "AnEndingChannelPastThePassLengthensTheIntro", {{240, 48.0}, {300, {}}}, 108, 192.0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tambrel::render
