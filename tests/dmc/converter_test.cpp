/*
 * Writes sound files from known mathematical signals, converts them to DMC samples, decodes those
 * again and measures how far the result strays from the signal. The same signal function thus
 * makes the input and judges the output, so no stored reference files are needed. Other tests
 * check what is kept of a sound too long for one sample, and the error text for unusable files and
 * rates. The tests that compare signals go through decodedSnr(), and every test works in a
 * temporary folder of its own.
 */
#include "tambrel/dmc/converter.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "dmc_decoder.hpp"
#include "sound_file_writer.hpp"
#include "tambrel/testing/temporary_folder.hpp"

namespace tambrel::dmc {
namespace {

using test::Signal;
using test::SoundFormat;

}  // namespace
}  // namespace tambrel::dmc

namespace tambrel::dmc::test {
// Argument-dependent lookup finds this printer only in the namespace of SoundFormat, which is why
// the unnamed namespace is closed and opened again around it.
void PrintTo(const SoundFormat& format, std::ostream* out) { *out << format.name; }
}  // namespace tambrel::dmc::test

namespace tambrel::dmc {
namespace {

constexpr double kToneHz = 440;
constexpr double kToneAmplitude = 0.25;

double tone(double t) { return kToneAmplitude * std::sin(2 * std::numbers::pi * kToneHz * t); }
// Added to the tone this peaks at no more than 0.25 + 0.2 = 0.45, so neither stereo channel clips.
double otherTone(double t) { return 0.2 * std::sin(2 * std::numbers::pi * 1000 * t); }

// Slow enough for the lowest rate to follow without overload.
double slowTone(double t) { return 0.25 * std::sin(2 * std::numbers::pi * 50 * t); }

// How closely the decoded sample follows the signal over its first seconds.
double decodedSnr(const DmcSample& sample, const Signal& signal, double seconds) {
  // A DMC sample holds one bit per output step, so bit i belongs to the time i / hz. A sample
  // converted for the wrong rate would drift away from the wanted levels and score badly.
  const double hz = rateHz(sample.rate);
  const auto bits = static_cast<std::size_t>(seconds * hz);
  std::vector<double> wanted;
  // Maps the signal from -1..1 to output levels centred on 64; an amplitude of 0.25 swings between
  // 48 and 80.
  for (std::size_t i = 0; i < bits; ++i) wanted.push_back(64 + 64 * signal(i / hz));
  const auto levels = test::decodeLevels(sample.bytes, bits);
  // Skip the climb from the centre level and the resampler's settling at the start.
  return test::signalToNoiseDb(wanted, levels, 200);
}

// Other tests pick entries by position, 1 for 16-bit WAV and 6 for FLAC, so new formats belong at
// the end.
const SoundFormat kFormats[] = {
    {"Wav8Bit", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, "wav"},
    {"Wav16Bit", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "wav"},
    {"Wav24Bit", SF_FORMAT_WAV | SF_FORMAT_PCM_24, "wav"},
    {"Wav32Bit", SF_FORMAT_WAV | SF_FORMAT_PCM_32, "wav"},
    {"WavFloat", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "wav"},
    {"Aiff16Bit", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "aiff"},
    {"Flac16Bit", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "flac"},
    {"OggVorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "ogg"},
};

class ConverterFormats : public ::testing::TestWithParam<std::tuple<SoundFormat, int>> {};

// Stereo holds the tone as the mean of its channels (tone + other, tone - other),
// so only a true mix to mono gives the tone back.
TEST_P(ConverterFormats, ReadsMixesResamplesAndEncodesTheTone) {
  const auto& [format, channels] = GetParam();
  tambrel::testing::TemporaryFolder directory;
  const auto file = directory.path() / ("tone." + format.extension);
  const double seconds = 0.5;
  std::vector<Signal> signals{tone};
  // The mean of the channels is ((tone + other) + (tone - other)) / 2 = tone. Taking just one
  // channel would leave the other tone in as noise.
  if (channels == 2) {
    signals = {[](double t) { return tone(t) + otherTone(t); },
               [](double t) { return tone(t) - otherTone(t); }};
  }
  test::writeSoundFile(file, format, 44100, seconds, signals);

  const auto result = convertSoundFile(file, kDefaultRate);
  // This has to stop the test on failure, since the next line dereferences the sample.
  ASSERT_TRUE(result) << result.error;
  const auto& sample = *result.sample;
  EXPECT_FALSE(sample.truncated);
  EXPECT_TRUE(sample.warning.empty());
  EXPECT_EQ(sample.rate, kDefaultRate);
  // Sample lengths come in steps of 16 bytes plus one, such as 4081 = 16 * 255 + 1.
  EXPECT_EQ(sample.bytes.size() % 16, 1u);
  // One length step is 16 bytes of 8 bits, so fitting the sound to a permitted size may shift its
  // duration by up to 128 bits.
  EXPECT_NEAR(sample.seconds, seconds, 16 * 8 / rateHz(kDefaultRate));
  EXPECT_NEAR(sample.sourceSeconds, seconds, 1e-6);
  // Stops 10 ms before the end, which keeps the fitted tail out of the measurement.
  const double snr = decodedSnr(sample, tone, seconds - 0.01);
  std::printf("%s, %d channel(s): SNR %.1f dB\n", format.name.c_str(), channels, snr);
  // 15 dB means that the signal has about 32 times the power of the error.
  EXPECT_GT(snr, 15.0);
}

INSTANTIATE_TEST_SUITE_P(AllFormats, ConverterFormats,
                         ::testing::Combine(::testing::ValuesIn(kFormats), ::testing::Values(1, 2)),
                         [](const auto& info) {
                           // Joins format and channel count into a unique name made of letters and
                           // digits, as GoogleTest requires, for example "Wav8BitMono".
                           return std::get<0>(info.param).name +
                                  (std::get<1>(info.param) == 1 ? "Mono" : "Stereo");
                         });

TEST(Converter, EveryRateResamplesToItsOwnFrequency) {
  tambrel::testing::TemporaryFolder directory;
  const auto file = directory.path() / "slow.wav";
  // The source rate lies between the slowest and the fastest DMC rate, so the loop covers
  // resampling both down and up.
  test::writeSoundFile(file, kFormats[1], 22050, 0.5, {slowTone});
  for (int rate = 0; rate < kRateCount; ++rate) {
    const auto result = convertSoundFile(file, rate);
    ASSERT_TRUE(result) << result.error;
    const double snr = decodedSnr(*result.sample, slowTone, 0.49);
    std::printf("rate %d: SNR %.1f dB\n", rate, snr);
    EXPECT_GT(snr, 15.0) << "rate " << rate;
  }
}

struct CutCase {
  const char* name;
  int rate;
  double seconds;
  // The text expected right after "keeps " in the warning, with both durations to three decimals.
  const char* kept;
};

void PrintTo(const CutCase& row, std::ostream* out) { *out << row.name; }

class ConverterCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(ConverterCut, KeepsTheStartInTheLongestSampleAndSaysHowMuch) {
  const auto& row = GetParam();
  tambrel::testing::TemporaryFolder directory;
  const auto file = directory.path() / "long.flac";
  test::writeSoundFile(file, kFormats[6], 44100, row.seconds, {slowTone});

  const auto result = convertSoundFile(file, row.rate);
  ASSERT_TRUE(result) << result.error;
  const auto& sample = *result.sample;
  EXPECT_TRUE(sample.truncated);
  EXPECT_EQ(sample.bytes.size(), kMaxSampleBytes);
  // The kept duration follows from the bits alone: 4081 * 8 = 32648 bits divided by the rate.
  EXPECT_NEAR(sample.seconds, kMaxSampleBytes * 8 / rateHz(row.rate), 1e-9);
  EXPECT_NE(sample.warning.find("4081 bytes"), std::string::npos) << sample.warning;
  EXPECT_NE(sample.warning.find(std::string("keeps ") + row.kept), std::string::npos)
      << sample.warning;
  EXPECT_GT(decodedSnr(sample, slowTone, sample.seconds), 15.0);
}

// The longest sample of 32648 bits lasts 0.985 s at about 33.1 kHz and 7.807 s at about 4.18 kHz.
// The sources of 2 and 9 seconds are longer than that, so both must be cut.
INSTANTIATE_TEST_SUITE_P(
    Limits, ConverterCut,
    ::testing::Values(CutCase{"FastestRateKeepsUnderOneSecond", 15, 2.0, "0.985 s of 2.000 s"},
                      CutCase{"SlowestRateKeepsAboutEightSeconds", 0, 9.0, "7.807 s of 9.000 s"}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnreadableCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything; the path is all
  // they get.
  void (*make)(const std::filesystem::path& file);
  const char* reason;
};

void PrintTo(const UnreadableCase& row, std::ostream* out) { *out << row.name; }

// The text ends at its first zero byte, so content holding zeros has to be written from a
// std::string, as the WAV header row does.
void writeText(const std::filesystem::path& file, const char* text) {
  std::ofstream(file, std::ios::binary) << text;
}

const UnreadableCase kUnreadable[] = {
    {"MissingFile", [](const std::filesystem::path&) {}, "No such file or directory"},
    {"EmptyFile", [](const std::filesystem::path& file) { writeText(file, ""); },
     "the file is empty"},
    {"TextFile", [](const std::filesystem::path& file) { writeText(file, "not a sound\n"); },
     "not a sound file that can be read"},
    {"TruncatedHeader", [](const std::filesystem::path& file) { writeText(file, "RIFF\x10"); },
     "not a sound file that can be read"},
    {"Directory",
     [](const std::filesystem::path& file) { std::filesystem::create_directory(file); },
     "Is a directory"},
    {"SoundWithNoFrames",
     [](const std::filesystem::path& file) {
       // Zero seconds give a valid header without frames, a different case from the file of zero
       // bytes above.
       test::writeSoundFile(file, kFormats[1], 44100, 0, {tone});
     },
     "holds no sound"},
    {"WavWithASampleRateOfZero",
     [](const std::filesystem::path& file) {
       // A 16-bit mono PCM header whose rate and byte rate are 0, and 100 frames.
       std::string wav("RIFF\xec\0\0\0WAVEfmt \x10\0\0\0\1\0\1\0", 24);
       // Explicit lengths keep the zero bytes, which would otherwise end each literal early.
       wav += std::string(8, '\0') + std::string("\2\0\x10\0data\xc8\0\0\0", 12);
       wav += std::string(200, '\x10');
       std::ofstream(file, std::ios::binary) << wav;
     },
     "the file has no sample rate (it gives 0)"},
    {"NoReadPermission",
     [](const std::filesystem::path& file) {
       test::writeSoundFile(file, kFormats[1], 44100, 0.1, {tone});
       // The rights are removed only after writing, because the file must hold a good sound for
       // the permission to be the sole obstacle.
       std::filesystem::permissions(file, std::filesystem::perms::none);
     },
     "Permission denied"},
};

class ConverterUnreadable : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(ConverterUnreadable, NamesTheFileAndTheReason) {
  const auto& row = GetParam();
  // The row is recognised by its name, so renaming it in the table means changing this text as
  // well.
  if (std::string(row.name) == "NoReadPermission" && ::geteuid() == 0) {
    GTEST_SKIP() << "root reads any file";
  }
  tambrel::testing::TemporaryFolder directory;
  const auto file = directory.path() / "drum.wav";
  row.make(file);
  const auto result = convertSoundFile(file);
  ASSERT_FALSE(result);
  // rfind with position 0 can match only at the start, so the message must begin with the path and
  // a colon.
  EXPECT_EQ(result.error.rfind(file.string() + ": ", 0), 0u) << result.error;
  EXPECT_NE(result.error.find(row.reason), std::string::npos) << result.error;
}

INSTANTIATE_TEST_SUITE_P(Inputs, ConverterUnreadable, ::testing::ValuesIn(kUnreadable),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Converter, RejectsARateOutsideTheTable) {
  tambrel::testing::TemporaryFolder directory;
  const auto file = directory.path() / "drum.wav";
  test::writeSoundFile(file, kFormats[1], 44100, 0.1, {tone});
  // The values just outside either end of the range 0 to 15. The file itself is a readable sound,
  // leaving the rate as the only cause of failure.
  for (const int rate : {-1, 16}) {
    const auto result = convertSoundFile(file, rate);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error.find("not a DMC rate index (0 to 15)"), std::string::npos);
  }
}

}  // namespace
}  // namespace tambrel::dmc
