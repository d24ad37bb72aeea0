/*
 * Compiles one-line songs with sample files written into temporary folders and checks what becomes
 * of them: the bytes and rate stored in the song, the diagnostics and, in one test, the sound
 * heard when the NSF is played. The files have to be written before compileSong is called, because
 * the compiler looks for them during that call. Most tests define a sample with @DPCM and play it
 * on channel E in octave 0.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "listening_fixture.hpp"
#include "tambrel/mml/dmc_sound_converter.hpp"

namespace tambrel::mml::testing {
namespace {

using tambrel::testing::soundingSegments;

// A sample that moves all the time it plays: 8 bytes of rising bits, 8 of
// falling ones, over and over; 1041 bytes last 8328 bits, 0.2513 s at rate 15.
std::string movingSample(std::size_t bytes) {
  // Whole bytes of ones and zeros alternate in runs of eight. Each is appended as a char, so the
  // zero bytes are kept, where a C string would end at the first.
  std::string sample;
  for (std::size_t i = 0; i < bytes; ++i) sample += (i / 8) % 2 == 0 ? '\xff' : '\x00';
  return sample;
}
// About 33144 bits a second: the NTSC console's clock divided by the 54 cycles that one bit lasts
// at rate 15.
constexpr double kRate15Hz = 1789772.7 / 54;
// 1041 is 65 x 16 + 1, a length the hardware can play as it is, so no padding lengthens the sound
// that is measured.
constexpr std::size_t kSampleBytes = 1041;
const double kSampleSeconds = kSampleBytes * 8 / kRate15Hz;

class SampleTest : public ::testing::Test {
 protected:
  // The text is passed in directly, and the path in the song folder is the name it goes by. With
  // no include directories given, a sample can only be found beside the song.
  CompileResult compileSong(const std::string& mml,
                            std::vector<std::filesystem::path> includes = {}) {
    CompileOptions options;
    options.sourceDirectory = songFolder_.path();
    options.includeDirectories = std::move(includes);
    options.soundConverter = dmcSoundConverter();
    return compileText(mml, (songFolder_ / "song.mml").string(), options);
  }
  // GoogleTest builds a new fixture for each test, so names such as hit.dmc can be used again
  // without meeting another test's file.
  TemporaryFolder songFolder_;
  TemporaryFolder pcmFolder_;
};

TEST_F(SampleTest, EachNotePlaysTheSampleARestDoesNotCutItTheNextNoteRestartsIt) {
  writeFile(songFolder_ / "wave.dmc", movingSample(kSampleBytes));
  // At t120 a quarter is 30 frames: notes at frames 0, 60, 90 and 97.5.
  const CompileResult result =
      compileSong("@DPCM0 = { \"wave.dmc\", 15 }\nE o0 c4 r4 c16 r8. c16 c16 r2\n");
  ASSERT_FALSE(result.hasErrors) << result.formattedDiagnostics();
  const Recording recording = tambrel::testing::listen(result.nsf, NesVoice::Dpcm, 3.0);
  EXPECT_EQ(recording.warning, "");
  const std::vector<Segment> segments = soundingSegments(recording);
  // Four notes give three segments. The sample lasts about 15 frames, but the last two notes are
  // 7.5 frames apart, so the fourth starts it again before the third has ended and the two sound
  // as one.
  ASSERT_EQ(segments.size(), 3u);
  // Times are taken from the first onset, so any silence before the player's first note does not
  // matter.
  const double origin = segments[0].onset;
  EXPECT_NEAR((segments[1].onset - origin) / kFrame, 60, 1.0);
  EXPECT_NEAR((segments[2].onset - origin) / kFrame, 90, 1.0);
  EXPECT_NEAR(segments[0].length(), kSampleSeconds, kFrame) << "the whole sample";
  // The note itself is a sixteenth, 7.5 frames, about half of what is heard.
  EXPECT_NEAR(segments[1].length(), kSampleSeconds, kFrame) << "the rest let it play on";
  EXPECT_NEAR(segments[2].length(), 7.5 * kFrame + kSampleSeconds, kFrame)
      << "the second note started it again";
}

TEST_F(SampleTest, SampleBesideTheSongComesBeforeTheIncludeDirectories) {
  // The three sizes differ, so each tells which file was read: 33 is the copy beside the song, 17
  // the one that must lose, and 49 a file found only in the include directory. All are of the form
  // 16 n + 1, so padding does not change them.
  writeFile(songFolder_ / "hit.dmc", std::string(33, '\x55'));
  writeFile(pcmFolder_ / "hit.dmc", std::string(17, '\x55'));
  writeFile(pcmFolder_ / "other.dmc", std::string(49, '\x55'));
  const CompileResult result =
      compileSong("@DPCM0 = { \"hit.dmc\", 15 }\n@DPCM1 = { \"other.dmc\", 3 }\nE o0 c c+\n",
                  {pcmFolder_.path()});
  ASSERT_FALSE(result.hasErrors) << result.formattedDiagnostics();
  EXPECT_EQ(result.song.samples.at(0).bytes.size(), 33u);
  EXPECT_EQ(result.song.samples.at(1).bytes.size(), 49u);
  EXPECT_EQ(result.song.samples.at(1).rate, 3);
}

TEST_F(SampleTest, RawSampleIsPaddedToALengthTheHardwarePlays) {
  // Playable lengths are 16 n + 1 bytes. 20 lies between 17 and 33, so 13 bytes are added; the
  // file's own end at index 19 and the padding starts at 20. The bits of 0x55 alternate, which
  // holds the output level nearly still.
  writeFile(songFolder_ / "odd.dmc", std::string(20, '\x0f'));
  const CompileResult result = compileSong("@DPCM0 = { \"odd.dmc\", 15 }\nE o0 c\n");
  ASSERT_FALSE(result.hasErrors) << result.formattedDiagnostics();
  const std::vector<std::uint8_t>& bytes = result.song.samples.at(0).bytes;
  ASSERT_EQ(bytes.size(), 33u);
  EXPECT_EQ(bytes[19], 0x0f);
  EXPECT_EQ(bytes[20], 0x55);
}

TEST_F(SampleTest, EmptyRawSampleIsAnError) {
  writeFile(songFolder_ / "none.dmc", "");
  const CompileResult result = compileSong("@DPCM0 = { \"none.dmc\", 15 }\nE o0 c\n");
  // Exactly one message: the note that plays the missing sample must not add a second.
  ASSERT_EQ(result.diagnostics.size(), 1u);
  EXPECT_EQ(result.diagnostics[0].message,
            "sample file '" + (songFolder_ / "none.dmc").string() + "' is empty");
}

TEST_F(SampleTest, OverlongRawSampleIsCutWithAWarning) {
  writeFile(songFolder_ / "long.dmc", std::string(5000, '\x33'));
  const CompileResult result = compileSong("@DPCM0 = { \"long.dmc\", 15 }\nE o0 c\n");
  ASSERT_FALSE(result.hasErrors) << result.formattedDiagnostics();
  ASSERT_EQ(result.diagnostics.size(), 1u);
  EXPECT_EQ(result.diagnostics[0].severity, Severity::Warning);
  // 4081 is 255 x 16 + 1, the longest sample that the hardware's length register of eight bits can
  // ask for.
  EXPECT_EQ(result.song.samples.at(0).bytes.size(), 4081u);
}

TEST_F(SampleTest, HugeSparseRawSampleIsReadOnlyAsFarAsItPlays) {
  const std::filesystem::path file = songFolder_ / "huge.dmc";
  writeFile(file, std::string(4081, '\x33'));
  // Growing the file leaves its first 4081 bytes and adds zeros up to 2 GiB, which take no room on
  // a file system with sparse files. The shift is done in uintmax_t because the result does not
  // fit a 32-bit int.
  std::filesystem::resize_file(file, std::uintmax_t{2} << 30);
  const CompileResult result = compileSong("@DPCM0 = { \"huge.dmc\", 15 }\nE o0 c\n");
  ASSERT_FALSE(result.hasErrors) << result.formattedDiagnostics();
  ASSERT_EQ(result.diagnostics.size(), 1u);
  EXPECT_EQ(result.diagnostics[0].message,
            "sample file '" + file.string() + "' holds 2147483648 bytes; only the first 4081 play");
  EXPECT_EQ(result.song.samples.at(0).bytes, std::vector<std::uint8_t>(4081, 0x33));
}

// A sample's path that names something other than a file says what it is.
struct NotAFileCase {
  const char* name;
  // Puts the thing at the path. A plain function pointer is enough because the lambdas below
  // capture nothing.
  void (*make)(const std::filesystem::path& path);
  const char* kind;
};

// GoogleTest finds this by the argument's namespace and shows the row's name instead of its raw
// bytes.
void PrintTo(const NotAFileCase& row, std::ostream* out) { *out << row.name; }

// Takes the folders and compileSong from the one base and GetParam from the other.
class SampleNotAFileTest : public SampleTest, public ::testing::WithParamInterface<NotAFileCase> {};

TEST_P(SampleNotAFileTest, NamesWhatStandsThere) {
  const std::filesystem::path path = songFolder_ / "hit.wav";
  GetParam().make(path);
  const CompileResult result = compileSong("@DPCM0 = { \"hit.wav\", 15 }\nE o0 c\n");
  ASSERT_EQ(result.diagnostics.size(), 1u);
  EXPECT_EQ(result.diagnostics[0].message,
            "sample file '" + path.string() + "' is " + GetParam().kind + ", not a sound file");
}

// An ordinary open of a FIFO for reading waits until something writes to it, so the compiler has
// to learn the kind first or this case would hang. The link points at itself and can never be
// resolved.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SampleNotAFileTest,
    ::testing::Values(
        NotAFileCase{"Fifo", [](const auto& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); },
                     "a FIFO (named pipe)"},
        NotAFileCase{"Folder", [](const auto& path) { std::filesystem::create_directory(path); },
                     "a folder"},
        NotAFileCase{"SymlinkLoop",
                     [](const auto& path) { std::filesystem::create_symlink(path, path); },
                     "a loop of symbolic links"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SampleTest, WavFileIsConvertedAtTheDefinitionsRate) {
  writeFile(pcmFolder_ / "kick.wav", wavFile(22050, 2205));
  const CompileResult result =
      compileSong("@DPCM5 = { \"kick.wav\", 9 }\nE o0 f\n", {pcmFolder_.path()});
  ASSERT_FALSE(result.hasErrors) << result.formattedDiagnostics();
  const driver::Sample& sample = result.song.samples.at(5);
  EXPECT_EQ(sample.rate, 9);
  // A remainder of 1 is the rule for playable lengths, which converted sounds keep as raw ones do.
  // The size below may be off by one step of 16, since the converter may give a few bytes more or
  // less.
  EXPECT_EQ(sample.bytes.size() % 16, 1u);
  // 0.1 s at 11186 bits a second: 140 bytes, padded to 145.
  EXPECT_NEAR(static_cast<double>(sample.bytes.size()), 145, 16);
  EXPECT_FALSE(result.nsf.empty());
}

TEST_F(SampleTest, FileThatIsNoSoundIsAnErrorAtItsName) {
  writeFile(songFolder_ / "notes.wav", "just text");
  const CompileResult result = compileSong("@DPCM0 = { \"notes.wav\", 15 }\nE o0 c\n");
  ASSERT_TRUE(result.hasErrors);
  ASSERT_FALSE(result.diagnostics.empty());
  EXPECT_EQ(result.diagnostics[0].location.line, 1);
  // Column 12 is the opening quote of the file name, counted from 1.
  EXPECT_EQ(result.diagnostics[0].location.column, 12);
  // Searching backwards from position 0 can only match there, so this tests the beginning and
  // leaves the converter's own words open.
  EXPECT_EQ(result.diagnostics[0].message.rfind("cannot convert sample: ", 0), 0u);
}

TEST_F(SampleTest, TooMuchSampleDataIsAnErrorThatSaysByHowManyBytes) {
  std::string mml;
  for (int i = 0; i < 5; ++i) {
    // Different bytes in each, so that none is stored only once for two.
    writeFile(songFolder_ / ("big" + std::to_string(i) + ".dmc"),
              std::string(4081, static_cast<char>(i)));
    mml += "@DPCM" + std::to_string(i) + " = { \"big" + std::to_string(i) + ".dmc\", 15 }\n";
  }
  // Every sample is played by a note. Together they hold 5 x 4081 = 20405 bytes, more than the
  // 16384 that the sample channel can address.
  const CompileResult result = compileSong(mml + "E o0 c c+ d d+ e\n");
  ASSERT_TRUE(result.hasErrors);
  ASSERT_EQ(result.diagnostics.size(), 1u);
  EXPECT_TRUE(std::regex_match(
      result.diagnostics[0].message,
      std::regex("too much data: the samples are [1-9][0-9]* bytes too large to fit")))
      << result.diagnostics[0].message;
  EXPECT_TRUE(result.nsf.empty());
}

}  // namespace
}  // namespace tambrel::mml::testing
