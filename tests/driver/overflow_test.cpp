#include <gtest/gtest.h>

#include <algorithm>

#include "song_fixture.hpp"

namespace tambrel::driver::testing {
namespace {

constexpr std::size_t kBytesPerRest = 3;  // $81 n, $80: the lengths alternate

Song restsSong(std::size_t count, bool withSample) {
  std::vector<Event> events;
  for (std::size_t i = 0; i < count; ++i) events.push_back(rest(i % 2 == 0 ? 30 : 31));
  Song song = songOf(Voice::Pulse1, events);
  if (withSample) song.samples[0] = Sample{std::vector<std::uint8_t>(17, 0x55), 15};
  return song;
}

class DataOverflowTest : public ::testing::TestWithParam<bool> {};

bool banked(const NsfBuild& build) {
  return std::any_of(build.image.begin() + 0x70, build.image.begin() + 0x78,
                     [](std::uint8_t bank) { return bank != 0; });
}

// With samples the reported excess is exact: without that many bytes the
// song fits, and with a rest more it is over by the rest's bytes. Without
// them the data goes into banks, up to 256 of 4 KB: the excess is counted
// in banks, and dropping that many bytes fits.
TEST_P(DataOverflowTest, SaysByHowManyBytesTheSongDataIsTooLong) {
  const bool withSample = GetParam();
  const std::size_t tooMany = withSample ? 12000 : 400000;
  const NsfBuild over = buildNsf(restsSong(tooMany, withSample));
  EXPECT_TRUE(over.image.empty());
  EXPECT_EQ(over.overflowRegion, "song data");
  ASSERT_GT(over.overflowBytes, 0u);

  const std::size_t dropped = (over.overflowBytes + kBytesPerRest - 1) / kBytesPerRest;
  const NsfBuild fits = buildNsf(restsSong(tooMany - dropped, withSample));
  EXPECT_FALSE(fits.image.empty());
  EXPECT_EQ(fits.overflowBytes, 0u);
  if (!withSample) {
    EXPECT_EQ(over.overflowBytes % 4096, 0u);
    EXPECT_TRUE(banked(fits));
    EXPECT_EQ(fits.image.size() % 4096, 128u);
    EXPECT_LE(fits.image.size(), 128u + 256 * 4096);
    return;
  }
  const NsfBuild justOver = buildNsf(restsSong(tooMany - dropped + 1, withSample));
  EXPECT_EQ(justOver.overflowBytes, over.overflowBytes - kBytesPerRest * (dropped - 1));
}

// A song stays bank-free, its data up to $FFF9 and never into $FFFA, as
// long as it fits; a rest more and it is banked.
TEST(BankFreeTest, SongStaysBankFreeWhileItFitsBelowTheVectors) {
  std::size_t fits = 1000, banks = 12000;
  ASSERT_FALSE(banked(buildNsf(restsSong(fits, false))));
  ASSERT_TRUE(banked(buildNsf(restsSong(banks, false))));
  while (banks - fits > 1) {
    const std::size_t middle = (fits + banks) / 2;
    (banked(buildNsf(restsSong(middle, false))) ? banks : fits) = middle;
  }
  const NsfBuild last = buildNsf(restsSong(fits, false));
  EXPECT_LE(last.image.size(), 128u + (0xFFFA - 0x8000));
  EXPECT_GT(last.image.size() + kBytesPerRest, 128u + (0xFFFA - 0x8000));
  const NsfBuild first = buildNsf(restsSong(banks, false));
  EXPECT_EQ(first.overflowBytes, 0u);
  EXPECT_FALSE(first.image.empty());
}

INSTANTIATE_TEST_SUITE_P(Regions, DataOverflowTest, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "BelowTheSamples" : "UpToTheVectors");
});

Song samplesSong(std::size_t count, bool distinct) {
  Song song = songOf(Voice::Dpcm, {note(0, 10)});
  for (std::size_t i = 0; i < count; ++i) {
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

INSTANTIATE_TEST_SUITE_P(Samples, SampleOverflowTest,
                         ::testing::Values(SampleOverflowCase{"FourLongSamplesFit", 4, true, 0},
                                           SampleOverflowCase{"FiveDoNot", 5, true, 4087},
                                           SampleOverflowCase{"FiveNamesOfTheSameBytesFit", 5,
                                                              false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tambrel::driver::testing
