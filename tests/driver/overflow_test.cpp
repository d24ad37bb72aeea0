/*
 * Checks that buildNsf refuses a song that does not fit and reports which region overflowed and by
 * exactly how many bytes. One suite grows the song data with rests of known size, then uses the
 * reported excess to find the longest song that fits and the shortest that does not. The other
 * fills the sample area and compares the excess with figures worked out by hand.
 */
#include <gtest/gtest.h>

#include "song_fixture.hpp"

namespace tambrel::driver::testing {
namespace {

constexpr std::size_t kBytesPerRest = 3;  // $81 n, $80: the lengths alternate

// Lengths alternate between 30 and 31 so that the cost per rest stays at kBytesPerRest, which the
// test's arithmetic relies on. The sample is played by no event; it is there to change where the
// song data must end.
Song restsSong(std::size_t count, bool withSample) {
  std::vector<Event> events;
  for (std::size_t i = 0; i < count; ++i) events.push_back(rest(i % 2 == 0 ? 30 : 31));
  Song song = songOf(Voice::Pulse1, events);
  if (withSample) song.samples[0] = Sample{std::vector<std::uint8_t>(17, 0x55), 15};
  return song;
}

class DataOverflowTest : public ::testing::TestWithParam<bool> {};

// The reported excess is exact: without that many bytes the song fits, and
// with a rest more it is over by the rest's bytes.
TEST_P(DataOverflowTest, SaysByHowManyBytesTheSongDataIsTooLong) {
  const bool withSample = GetParam();
  // At three bytes each these rests take 36000 bytes, more than the 32762 between $8000 and $FFF9.
  const std::size_t tooMany = 12000;
  const NsfBuild over = buildNsf(restsSong(tooMany, withSample));
  EXPECT_TRUE(over.image.empty());
  EXPECT_EQ(over.overflowRegion, "song data");
  // Fatal, because with no excess dropped would be 0 and the unsigned dropped - 1 below would wrap
  // around.
  ASSERT_GT(over.overflowBytes, 0u);

  // Rounds up to whole rests. An excess of 100 bytes means dropping 34 rests, or 102 bytes; with
  // 33 dropped the song is still over by 100 - 99 = 1, the value expected of justOver.
  const std::size_t dropped = (over.overflowBytes + kBytesPerRest - 1) / kBytesPerRest;
  const NsfBuild fits = buildNsf(restsSong(tooMany - dropped, withSample));
  EXPECT_FALSE(fits.image.empty());
  EXPECT_EQ(fits.overflowBytes, 0u);
  const NsfBuild justOver = buildNsf(restsSong(tooMany - dropped + 1, withSample));
  EXPECT_EQ(justOver.overflowBytes, over.overflowBytes - kBytesPerRest * (dropped - 1));

  // Without samples the data may run up to $FFF9, never into $FFFA.
  if (!withSample) {
    EXPECT_LE(fits.image.size(), 128u + (0xFFFA - 0x8000));
  }
}

INSTANTIATE_TEST_SUITE_P(Regions, DataOverflowTest, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "BelowTheSamples" : "UpToTheVectors");
});

Song samplesSong(std::size_t count, bool distinct) {
  Song song = songOf(Voice::Dpcm, {note(0, 10)});
  for (std::size_t i = 0; i < count; ++i) {
    // The fill byte alone tells samples apart; without distinct, all of them hold the same bytes
    // under different numbers.
    const auto fill = static_cast<std::uint8_t>(distinct ? i : 0);
    song.samples[int(i)] = Sample{std::vector<std::uint8_t>(4081, fill), 15};
  }
  return song;
}

struct SampleOverflowCase {
  const char* name;
  std::size_t count;
  bool distinct;
  std::size_t overflowBytes;
};

void PrintTo(const SampleOverflowCase& c, std::ostream* out) { *out << c.name; }

class SampleOverflowTest : public ::testing::TestWithParam<SampleOverflowCase> {};

// Samples of 4081 bytes sit at 4096-byte steps from $C000; the fifth would
// end at $C000 + 16384 + 4081, 4087 bytes past $FFF9.
TEST_P(SampleOverflowTest, SaysByHowManyBytesTheSamplesAreTooLong) {
  const SampleOverflowCase& c = GetParam();
  const NsfBuild build = buildNsf(samplesSong(c.count, c.distinct));
  EXPECT_EQ(build.overflowBytes, c.overflowBytes);
  if (c.overflowBytes == 0) {
    EXPECT_FALSE(build.image.empty());
    EXPECT_LE(build.image.size(), 128u + (0xFFFA - 0x8000));
  } else {
    EXPECT_TRUE(build.image.empty());
    EXPECT_EQ(build.overflowRegion, "samples");
  }
}

// The fourth sample starts at $F000 and its last byte is at $FFF0, short of the vectors. Five
// equal samples fit because their bytes are stored once and shared.
INSTANTIATE_TEST_SUITE_P(Samples, SampleOverflowTest,
                         ::testing::Values(SampleOverflowCase{"FourLongSamplesFit", 4, true, 0},
                                           SampleOverflowCase{"FiveDoNot", 5, true, 4087},
                                           SampleOverflowCase{"FiveNamesOfTheSameBytesFit", 5,
                                                              false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tambrel::driver::testing
