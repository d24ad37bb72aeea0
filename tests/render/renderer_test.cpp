/*
 * Compiles short songs to NSF, renders them to WAV files in a temporary folder and holds the
 * samples read back against libgme's own render of the same NSF. Songs that end must match libgme
 * throughout; looping ones must match up to the fade and then fall in a line to silence. Further
 * tests add the stems up to the mix and cancel a render midway to see that an older file survives.
 * Expected lengths are counted in driver frames and turned into samples with the fixture's frame
 * period.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

#include "render_fixture.hpp"
#include "tambrel/testing/listening.hpp"
#include "tambrel/testing/temporary_folder.hpp"

namespace tambrel::render::testing {
namespace {

using ::tambrel::testing::Recording;
using ::tambrel::testing::TemporaryFolder;

// Rounds once, at the end, after frames, period and rate are multiplied; rounding the samples of
// one frame first would let the error grow with the number of frames. The value of a SampleRate is
// its rate in hertz, so the cast gives the factor directly.
std::size_t samplesOf(double frames, SampleRate rate) {
  return static_cast<std::size_t>(std::llround(frames * kFramePeriod * static_cast<int>(rate)));
}

// The length has no loop part, so the render is expected to last exactly 96 frames and to have no
// fade.
RenderOptions endingOptions(SampleRate rate = SampleRate::Hz44100,
                            SampleDepth depth = SampleDepth::Bits16) {
  RenderOptions options;
  options.sampleRate = rate;
  options.depth = depth;
  options.length = SongLength{SongTime::frames(kEndingFrames), std::nullopt};
  return options;
}

// Goes through a real file so that libsndfile judges the header as well as the samples. A failed
// render throws its reason, which fails the calling test. The file is always out.wav, so a second
// call with the same folder replaces the first one's file.
WavFile rendered(const std::vector<std::uint8_t>& nsf, const RenderOptions& options,
                 const TemporaryFolder& folder, Part part = Part::Mix) {
  const RenderResult<RenderedWav> wav = renderWav(nsf, options, part);
  if (!wav) throw std::runtime_error(wav.error().reason);
  writeBytes(folder / "out.wav", wav->bytes);
  return readWav(folder / "out.wav");
}

struct FormatCase {
  const char* name;
  SampleRate rate;
  SampleDepth depth;
  int subformat;
};

void PrintTo(const FormatCase& row, std::ostream* out) { *out << row.name; }

class RenderFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(RenderFormatTest, WavHoldsLibgmesOwnSamplesWithTheRightHeaderAndLength) {
  const FormatCase& c = GetParam();
  const TemporaryFolder folder("render-test-");
  const std::vector<std::uint8_t> nsf = compileNsf(kEndingSong, folder.path());
  const WavFile wav = rendered(nsf, endingOptions(c.rate, c.depth), folder);

  EXPECT_EQ(wav.info.samplerate, static_cast<int>(c.rate));
  EXPECT_EQ(wav.info.channels, 1);
  EXPECT_EQ(wav.info.format, SF_FORMAT_WAV | c.subformat);
  const std::size_t count = samplesOf(kEndingFrames, c.rate);
  // Must stop the test on a mismatch, because the loop below reads count samples from the WAV.
  ASSERT_EQ(static_cast<std::size_t>(wav.info.frames), count);
  EXPECT_EQ(wav.title, "End Test");

  const std::vector<std::int16_t> reference = libgmeRender(nsf, static_cast<int>(c.rate), count);
  // A 24-bit sample is libgme's 16-bit value moved up by 8 bits: 1000 in the reference must be
  // 256000 in the file. At 16 bits the two are equal.
  const int step = c.depth == SampleDepth::Bits24 ? 256 : 1;
  // Differences are counted and checked once, so a wrong render gives one failure with a number
  // and not one for each sample.
  std::size_t differing = 0;
  for (std::size_t i = 0; i < count; ++i) differing += wav.at(i) != reference[i] * step;
  EXPECT_EQ(differing, 0u);
  // Two silent renders would agree as well, so the reference must have a real peak for the
  // comparison to mean something.
  EXPECT_GT(*std::max_element(reference.begin(), reference.end()), 1000) << "the song sounds";
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RenderFormatTest,
    ::testing::Values(
        FormatCase{"Cd16", SampleRate::Hz44100, SampleDepth::Bits16, SF_FORMAT_PCM_16},
        FormatCase{"Cd24", SampleRate::Hz44100, SampleDepth::Bits24, SF_FORMAT_PCM_24},
        FormatCase{"Video16", SampleRate::Hz48000, SampleDepth::Bits16, SF_FORMAT_PCM_16},
        FormatCase{"Video24", SampleRate::Hz48000, SampleDepth::Bits24, SF_FORMAT_PCM_24}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RenderStemsTest, EachChannelAloneAndTheirSumIsTheMixWithinRounding) {
  const TemporaryFolder folder("render-test-");
  const std::vector<std::uint8_t> nsf = compileNsf(kLoopingSong, folder.path());
  RenderOptions options;
  // With a loop part in the length, the mix and the stems run through the passes and the fade, so
  // the sum is checked there too.
  options.length =
      SongLength{SongTime::frames(kLoopingIntroFrames), SongTime::frames(kLoopingPassFrames)};
  const RenderResult<WrittenWavs> written =
      writeWavFiles(nsf, options, folder / "song.wav", Stems::EachChannel);
  ASSERT_TRUE(written) << written.error().reason;
  // The mix and five stems. The stems follow the mix in channel order, from pulse1 at index 1 to
  // dpcm at index 5.
  ASSERT_EQ(written->files.size(), 6u);
  EXPECT_EQ(written->files[1], folder / "song-pulse1.wav");
  EXPECT_EQ(written->files[5], folder / "song-dpcm.wav");

  const WavFile mix = readWav(folder / "song.wav");
  std::vector<WavFile> stems;
  for (const Part part : kStemParts) {
    stems.push_back(readWav(partFile(folder / "song.wav", part)));
    // Equal lengths are needed before the sums below, which index every stem by the mix's sample
    // positions.
    ASSERT_EQ(stems.back().info.frames, mix.info.frames) << partName(part);
    const Recording alone = recordingOf(stems.back());
    EXPECT_FALSE(::tambrel::testing::soundingSegments(alone).empty()) << partName(part);
  }
  int largestDifference = 0;
  for (std::size_t i = 0; i < mix.samples.size(); ++i) {
    int sum = 0;
    for (const WavFile& stem : stems) sum += stem.at(i);
    largestDifference = std::max(largestDifference, std::abs(sum - mix.at(i)));
  }
  // Each stem is rounded to whole sample values on its own, so the errors can add up in the sum;
  // one unit for each stem is allowed.
  EXPECT_LE(largestDifference, static_cast<int>(kStemParts.size()));
}

// How long a render lasts when the caller gives the song's length, and when
// it leaves it to libgme, which knows nothing of an NSF's length.
struct LengthCase {
  const char* name;
  const char* song;
  // Empty leaves the length to libgme.
  std::optional<SongLength> length;
  int loopCount;
  double soundSeconds;  // before the fade, or to the end
  bool fades;
};

void PrintTo(const LengthCase& row, std::ostream* out) { *out << row.name; }

class RenderLengthTest : public ::testing::TestWithParam<LengthCase> {};

// The reference is rendered as long as the WAV but without a fade, so dividing the WAV's peak by
// the reference's at the same place gives the gain of the fade alone.
TEST_P(RenderLengthTest, PlaysToTheEndOrThroughTheLoopsThenFadesToSilence) {
  const LengthCase& c = GetParam();
  const TemporaryFolder folder("render-test-");
  const std::vector<std::uint8_t> nsf = compileNsf(c.song, folder.path());
  RenderOptions options;
  options.length = c.length;
  options.loopCount = c.loopCount;
  const WavFile wav = rendered(nsf, options, folder);
  const int rate = wav.info.samplerate;
  const double fade = c.fades ? kFadeOutSeconds : 0;
  EXPECT_EQ(wav.info.frames, std::llround((c.soundSeconds + fade) * rate));

  const Recording recording = recordingOf(wav);
  const std::vector<::tambrel::testing::Segment> sounds =
      ::tambrel::testing::soundingSegments(recording);
  ASSERT_FALSE(sounds.empty());
  // For a song that ends, this is the end of the WAV, so the comparison below covers every sample;
  // for one that loops, it stops where the fade begins.
  const std::size_t fadeStart = static_cast<std::size_t>(std::llround(c.soundSeconds * rate));
  const std::vector<std::int16_t> reference =
      libgmeRender(nsf, rate, static_cast<std::size_t>(wav.info.frames));
  std::size_t differing = 0;
  for (std::size_t i = 0; i < fadeStart; ++i) differing += wav.at(i) != reference[i];
  EXPECT_EQ(differing, 0u) << "up to the fade the song is as libgme plays it";
  if (!c.fades) {
    EXPECT_GT(sounds.back().end, c.soundSeconds - 0.1) << "it sounds up to its end";
    return;
  }
  // A tenth of a second every half second through the fade: its loudest
  // sample against the song's own falls in a line, and the last is silent.
  double previousGain = 1.0;
  // The windows start at 0.1 s, 0.6 s, 1.1 s and so on. As previousGain starts at 1, the first
  // window must already be quieter than the song itself. The song has to sound in each window,
  // since full is the divisor.
  for (double at = 0.1; at < kFadeOutSeconds; at += 0.5) {
    const auto from = fadeStart + static_cast<std::size_t>(at * rate);
    const auto to = from + static_cast<std::size_t>(0.1 * rate);
    double faded = 0;
    double full = 0;
    for (std::size_t i = from; i < to; ++i) {
      faded = std::max(faded, std::abs(static_cast<double>(wav.at(i))));
      full = std::max(full, std::abs(static_cast<double>(reference[i])));
    }
    const double gain = faded / full;
    EXPECT_LT(gain, previousGain) << "at " << at << " s into the fade";
    // The expected gain is that of the window's middle, 0.05 s after its start: the first window,
    // from 0.1 s to 0.2 s, is held against the line's value at 0.15 s. The 0.04 allows for the
    // loudest sample lying elsewhere in the window.
    EXPECT_NEAR(gain, 1 - (at + 0.05) / kFadeOutSeconds, 0.04) << "at " << at << " s into the fade";
    previousGain = gain;
  }
  EXPECT_EQ(wav.at(wav.samples.size() - 1), 0);
}

// The default row sounds for 24 + 2 * 96 = 216 frames, the one in seconds for 0.5 + 3 * 1.5 = 5 s.
// In the last row libgme's default of 150 s holds whatever the loop count is.
INSTANTIATE_TEST_SUITE_P(
    Lengths, RenderLengthTest,
    ::testing::Values(
        LengthCase{"SongThatEnds", kEndingSong,
                   SongLength{SongTime::frames(kEndingFrames), std::nullopt}, 2,
                   kEndingFrames* kFramePeriod, false},
        LengthCase{
            "LoopTwiceByDefault", kLoopingSong,
            SongLength{SongTime::frames(kLoopingIntroFrames), SongTime::frames(kLoopingPassFrames)},
            2, (kLoopingIntroFrames + 2 * kLoopingPassFrames) * kFramePeriod, true},
        LengthCase{"LoopThreeTimesInSeconds", kLoopingSong,
                   SongLength{SongTime::seconds(0.5), SongTime::seconds(1.5)}, 3, 0.5 + 3 * 1.5,
                   true},
        LengthCase{"LibgmesPlayLengthWhenNoneIsGiven", kLoopingSong, std::nullopt, 2, 150.0, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct CancelCase {
  const char* name;
  Stems stems;
  // The progress fraction, from 0 to 1, at which the callback first asks to cancel.
  double cancelAt;
};

void PrintTo(const CancelCase& row, std::ostream* out) { *out << row.name; }

class RenderCancelTest : public ::testing::TestWithParam<CancelCase> {};

TEST_P(RenderCancelTest, CancelledRenderWritesNothingAndLeavesTheOlderWav) {
  const CancelCase& c = GetParam();
  const TemporaryFolder folder("render-test-");
  const std::vector<std::uint8_t> nsf = compileNsf(kLoopingSong, folder.path());
  // Plain text is enough here: the test only needs bytes that it can recognise afterwards.
  std::ofstream(folder / "song.wav") << "the older WAV";
  const std::size_t before = filesIn(folder.path());
  double reported = 0;
  // The callback checks that fractions never fall; equal ones are allowed, so a first report of 0
  // passes.
  const RenderResult<WrittenWavs> written =
      writeWavFiles(nsf, endingOptions(), folder / "song.wav", c.stems, [&](double fraction) {
        EXPECT_GE(fraction, reported) << "progress only goes forward";
        reported = fraction;
        return fraction >= c.cancelAt ? Progress::Cancel : Progress::Continue;
      });
  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().cancelled);
  EXPECT_EQ(written.error().reason, "the render was cancelled");
  // Shows that the render really got as far as the row wants, so that files finished before that
  // point would be seen by the count below.
  EXPECT_GE(reported, c.cancelAt);
  EXPECT_EQ(readText(folder / "song.wav"), "the older WAV");
  EXPECT_EQ(filesIn(folder.path()), before) << "no stem and no temporary file";
}

INSTANTIATE_TEST_SUITE_P(Cancels, RenderCancelTest,
                         ::testing::Values(CancelCase{"DuringTheMix", Stems::None, 0.5},
                                           CancelCase{"DuringTheLastStem", Stems::EachChannel,
                                                      0.95}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tambrel::render::testing
