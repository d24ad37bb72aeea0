#include <gtest/gtest.h>

#include <algorithm>

#include "song_fixture.hpp"
#include "tambrel/testing/square_free.hpp"

namespace tambrel::driver::testing {
namespace {

constexpr std::size_t kBytesPerRest = 3;  // $81 n, $80: each rest's length is new

// Rests of 30 to 32 frames that never repeat back to back, so that none is
// played as a loop.
std::vector<Event> rests(std::size_t count) {
  std::vector<Event> events;
  for (int value : tambrel::testing::squareFreeSequence(count)) {
    events.push_back(rest(std::uint32_t(30 + value)));
  }
  return events;
}

// Rests of 30 to 229 frames drawn at random: few runs of them come back,
// so that calls keep little of their room.
std::vector<Event> randomRests(std::size_t count) {
  std::vector<Event> events;
  std::uint32_t random = 2463534242u;
  for (std::size_t i = 0; i < count; ++i) {
    random ^= random << 13;
    random ^= random >> 17;
    random ^= random << 5;
    events.push_back(rest(30 + random % 200));
  }
  return events;
}

// On the DPCM voice, which calls nothing: with the header as in banks, every
// rest keeps its bytes.
Song restsSong(std::size_t count, bool withSample) {
  Song song = songOf(Voice::Dpcm, rests(count));
  if (withSample) song.samples[0] = Sample{std::vector<std::uint8_t>(17, 0x55), 15};
  return song;
}

class DataOverflowTest : public ::testing::TestWithParam<bool> {};

bool banked(const NsfBuild& build) {
  return std::any_of(build.image.begin() + 0x70, build.image.begin() + 0x78,
                     [](std::uint8_t bank) { return bank != 0; });
}

// Song data past the address space goes into banks, with samples or
// without, up to 256 of 4 KB: the excess is counted in banks, and dropping
// that many bytes fits.
TEST_P(DataOverflowTest, SaysByHowManyBytesTheSongDataIsTooLong) {
  const bool withSample = GetParam();
  const std::size_t tooMany = 400000;
  const NsfBuild over = buildNsf(restsSong(tooMany, withSample));
  EXPECT_TRUE(over.image.empty());
  EXPECT_EQ(over.overflowRegion, "song data");
  ASSERT_GT(over.overflowBytes, 0u);
  EXPECT_EQ(over.overflowBytes % 4096, 0u);

  const std::size_t dropped = (over.overflowBytes + kBytesPerRest - 1) / kBytesPerRest;
  const NsfBuild fits = buildNsf(restsSong(tooMany - dropped, withSample));
  EXPECT_FALSE(fits.image.empty());
  EXPECT_EQ(fits.overflowBytes, 0u);
  EXPECT_TRUE(banked(fits));
  EXPECT_LE(fits.image.size(), 128u + 256 * 4096);
}

// Samples in all four slots from $C000 leave one slot for tracks: the
// largest track gets it, the other stays with the header below $B000, and
// past that the excess is exact, in bytes.
TEST(DataOverflowTest, TrackBesideTheHeaderSaysByHowManyBytesItIsTooLong) {
  const auto song = [](std::size_t second) {
    Song song = songOf(Voice::Pulse1, randomRests(20000));
    song.tracks[std::size_t(Voice::Dpcm)].events = rests(second);  // as restsSong's
    for (int i = 0; i < 4; ++i) {
      song.samples[i] = Sample{std::vector<std::uint8_t>(4081, std::uint8_t(i)), 15};
    }
    return song;
  };
  const NsfBuild over = buildNsf(song(5000));
  EXPECT_TRUE(over.image.empty());
  EXPECT_EQ(over.overflowRegion, "song data");
  ASSERT_GT(over.overflowBytes, 0u);

  const std::size_t dropped = (over.overflowBytes + kBytesPerRest - 1) / kBytesPerRest;
  const NsfBuild fits = buildNsf(song(5000 - dropped));
  EXPECT_EQ(fits.overflowBytes, 0u);
  EXPECT_TRUE(banked(fits));
  const NsfBuild justOver = buildNsf(song(5000 - dropped + 1));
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

INSTANTIATE_TEST_SUITE_P(Samples, DataOverflowTest, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "WithASample" : "WithoutSamples");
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
