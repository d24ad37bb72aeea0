/*
 * Tests the DPCM voice by ear and by layout. The parameterised test plays short event lists and
 * compares the stretches of sound with expected onsets and ends in frames. The layout test looks
 * at the bytes of the NSF instead. Both get their songs from dpcmSong(), which fills slots 0, 5
 * and 9.
 */
#include <gtest/gtest.h>

#include <array>

#include "song_fixture.hpp"

namespace tambrel::driver::testing {
namespace {

using tambrel::testing::soundingSegments;

// Bits played per second, indexed by the sample's rate, which must therefore be 0 to 15.
constexpr std::array<double, 16> kRateHz{4181.71, 4709.93, 5264.04, 5593.04, 6257.95, 7046.35,
                                         7919.35, 8363.42, 9419.86, 11186.1, 12604.0, 13982.6,
                                         16884.6, 21306.8, 24858.0, 33143.9};

// Four steps up and four down in every byte: the level keeps moving, so the
// sample sounds for exactly as long as it plays.
Sample movingSample(std::size_t bytes, std::uint8_t rate) {
  return Sample{std::vector<std::uint8_t>(bytes, 0x0F), rate};
}

// Each byte plays eight bits: 1025 bytes at rate 15 take 8200 / 33143.9, about 0.247 seconds.
double playFrames(const Sample& sample) {
  return static_cast<double>(sample.bytes.size() * 8) / kRateHz[sample.rate] / kFrame;
}

struct DpcmCase {
  const char* name;
  std::vector<Event> events;
  std::vector<std::pair<double, double>> heard;  // onset and end, in frames from the first onset
};

void PrintTo(const DpcmCase& c, std::ostream* out) { *out << c.name; }

class DpcmTest : public ::testing::TestWithParam<DpcmCase> {};

// The hardware plays lengths of 16n + 1 bytes: 1025 = 16 * 64 + 1 and 209 = 16 * 13 + 1.
const Sample kLong = movingSample(1025, 15);  // 15 frames at rate 15
const Sample kShort = movingSample(209, 12);  // 6 frames at rate 12

Song dpcmSong(std::vector<Event> events) {
  Song song = songOf(Voice::Dpcm, std::move(events));
  song.samples[0] = kLong;
  song.samples[5] = kShort;
  song.samples[9] = kLong;  // the same bytes as sample 0: stored once
  return song;
}

TEST_P(DpcmTest, SoundsForTheSamplesLengthFromEachNote) {
  const DpcmCase& c = GetParam();
  const auto recording = hear(dpcmSong(c.events), Voice::Dpcm, 1.5);
  EXPECT_EQ(recording.warning, "");
  const auto segments = soundingSegments(recording);
  // Stops here on a mismatch, so the loop cannot index past the expected list. A sample cut off by
  // the next note merges with it into one segment.
  ASSERT_EQ(segments.size(), c.heard.size());
  for (std::size_t i = 0; i < segments.size(); ++i) {
    // Measuring from the first onset leaves out any delay before the song starts to sound.
    const double origin = segments[0].onset;
    EXPECT_NEAR((segments[i].onset - origin) / kFrame, c.heard[i].first, 0.25) << "sound " << i;
    EXPECT_NEAR((segments[i].end - origin) / kFrame, c.heard[i].second, 0.25) << "sound " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Samples, DpcmTest,
    ::testing::Values(
        DpcmCase{"PlaysToItsEnd", {note(0, 40)}, {{0, playFrames(kLong)}}},
        DpcmCase{"ShortSampleAtItsOwnRate", {note(5, 40)}, {{0, playFrames(kShort)}}},
        DpcmCase{"ARestDoesNotCutIt", {note(0, 3), rest(40)}, {{0, playFrames(kLong)}}},
        DpcmCase{"NextNoteRestartsIt", {note(0, 6), note(0, 40)}, {{0, 6 + playFrames(kLong)}}},
        DpcmCase{"NextSampleTakesOver", {note(0, 4), note(5, 40)}, {{0, 4 + playFrames(kShort)}}},
        DpcmCase{"SameBytesUnderAnotherNumber",
                 {note(9, 30), note(0, 30)},
                 {{0, playFrames(kLong)}, {30, 30 + playFrames(kLong)}}},
        DpcmCase{"SilenceAfterTheChannelsEnd", {note(5, 10)}, {{0, playFrames(kShort)}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DpcmLayoutTest, SamplesStartAtC000AlignedAndStoredOnce) {
  const auto nsf = nsfOf(dpcmSong({note(0, 10), note(5, 10), note(9, 10)}));
  constexpr std::size_t kHeader = 128, kSamples = kHeader + (0xC000 - 0x8000);
  // Samples start at multiples of 64 bytes, hence 1088 = 17 * 64. The last one is not padded, and
  // slot 9 adds nothing.
  ASSERT_EQ(nsf.size(), kSamples + 1088 + 209);  // 1025 bytes, padded to 1088, then 209
  EXPECT_TRUE(std::equal(kLong.bytes.begin(), kLong.bytes.end(), nsf.begin() + kSamples));
  EXPECT_TRUE(std::equal(kShort.bytes.begin(), kShort.bytes.end(), nsf.begin() + kSamples + 1088));
}

}  // namespace
}  // namespace tambrel::driver::testing
