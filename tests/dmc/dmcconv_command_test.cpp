/*
 * Runs the built dmcconv program as a child process in a temporary folder and checks what a user
 * would see: the exit status, both output streams and the files left behind. The table
 * kCommandCases drives one parameterised test; each row gets a freshly filled folder from SetUp,
 * and each sample it adds is compared byte for byte with what convertSoundFile gives in this
 * process for the same sound and rate. Two tests outside the table cover outputs that already
 * exist: an older sample to be replaced, and other names for the sound file itself.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "process.hpp"
#include "sound_file_writer.hpp"
#include "tambrel/dmc/converter.hpp"
#include "tambrel/testing/temporary_folder.hpp"

namespace tambrel::dmc {
namespace {

const test::SoundFormat kWav{"Wav16Bit", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "wav"};

// A decaying 200 Hz tone that stays below 0.3 of full scale, so the test sounds do not clip; after
// 0.1 s its envelope has fallen to 0.3 * exp(-2), about 0.04.
double hit(double t) { return 0.3 * std::exp(-20 * t) * std::sin(2 * std::numbers::pi * 200 * t); }

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string, not
// an error.
std::string contentOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> namesIn(const std::filesystem::path& directory) {
  // A sorted set makes the comparison independent of the order in which the system lists the
  // folder.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// What the library makes of the file, as dmcconv should have written it.
std::string expectedSample(const std::filesystem::path& sound, int rate) {
  const auto result = convertSoundFile(sound, rate);
  return result ? std::string(result.sample->bytes.begin(), result.sample->bytes.end()) : "";
}

struct CommandCase {
  const char* name;
  std::vector<std::string> arguments;
  // 0 for success, even with a warning; 1 when a file could not be converted; 2 when the arguments
  // themselves are wrong.
  int exitStatus;
  std::vector<std::string> outLines;  // regular expressions, one a line
  std::vector<std::string> errLines;
  std::set<std::string> filesAfter;  // everything in the folder afterwards
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const CommandCase& row, std::ostream* out) { *out << row.name; }

// Every row starts from the same folder: two drum hits, a long tone, a file
// that is not sound, an old sample it must not damage, and a sound named like an option.
class DmcconvCommand : public ::testing::TestWithParam<CommandCase> {
 protected:
  void SetUp() override {
    test::writeSoundFile(folder() / "kick.wav", kWav, 44100, 0.1, {hit});
    // Two channels at half the sample rate, so this sound also takes the converter through stereo
    // input and a second input rate.
    test::writeSoundFile(folder() / "snare.wav", kWav, 22050, 0.2, {hit, hit});
    test::writeSoundFile(folder() / "-x.wav", kWav, 44100, 0.05, {hit});
    test::writeSoundFile(folder() / "long.wav", kWav, 44100, 2.0, {hit});
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the child starts.
    std::ofstream(folder() / "bad.wav") << "not sound";
    std::ofstream(folder() / "bad.dmc") << "old sample";
  }

  const std::filesystem::path& folder() const { return directory_.path(); }

 private:
  tambrel::testing::TemporaryFolder directory_;
};

// Must list exactly the files SetUp writes: rows that add nothing expect this set, and the test
// skips these names when it compares new samples.
const std::set<std::string> kStart{"kick.wav", "snare.wav", "-x.wav",
                                   "long.wav", "bad.wav",   "bad.dmc"};

std::set<std::string> startPlus(std::initializer_list<std::string> names) {
  auto all = kStart;
  all.insert(names);
  return all;
}

// The tail of a success line at rate 15. Byte count and duration stay open because they depend on
// the sound; literal dots and brackets are escaped for the regular expression.
const std::string kLine15 = R"(: rate 15 \(33143\.9 Hz\), \d+ bytes, \d+\.\d{3} s)";

// Built from kStart and kLine15 during static initialisation, so both must stay defined above it.
// The long.wav row can fix its numbers because the cut decides them: 4081 bytes hold 32648 bits,
// which last 0.985 s at 33143.9 Hz.
const CommandCase kCommandCases[] = {
    {"WritesTheSampleBesideTheSound",
     {"kick.wav"},
     0,
     {"kick\\.wav -> kick\\.dmc" + kLine15},
     {},
     startPlus({"kick.dmc"})},
    {"ConvertsSeveralFilesOneLineEach",
     {"kick.wav", "snare.wav"},
     0,
     {"kick\\.wav -> kick\\.dmc" + kLine15, "snare\\.wav -> snare\\.dmc" + kLine15},
     {},
     startPlus({"kick.dmc", "snare.dmc"})},
    {"RateOptionChoosesTheRate",
     {"-r", "0", "kick.wav"},
     0,
     {R"(kick\.wav -> kick\.dmc: rate 0 \(4181\.7 Hz\), \d+ bytes, \d+\.\d{3} s)"},
     {},
     startPlus({"kick.dmc"})},
    {"OutputOptionNamesTheFile",
     {"-o", "drum.dmc", "kick.wav"},
     0,
     {"kick\\.wav -> drum\\.dmc" + kLine15},
     {},
     startPlus({"drum.dmc"})},
    {"ABadFileDoesNotStopTheOthers",
     {"kick.wav", "bad.wav", "snare.wav"},
     1,
     {"kick\\.wav -> kick\\.dmc" + kLine15, "snare\\.wav -> snare\\.dmc" + kLine15},
     {"dmcconv: bad\\.wav: not a sound file that can be read: .+"},
     startPlus({"kick.dmc", "snare.dmc"})},
    {"AMissingFileIsNamedWithTheSystemsReason",
     {"gone.wav"},
     1,
     {},
     {"dmcconv: gone\\.wav: No such file or directory"},
     kStart},
    {"AnUnwritableOutputIsNamedWithTheSystemsReason",
     {"-o", "no/such/folder/kick.dmc", "kick.wav"},
     1,
     {},
     {"dmcconv: no/such/folder/kick\\.dmc: No such file or directory"},
     kStart},
    {"ALongSoundIsCutWithAWarning",
     {"long.wav"},
     0,
     {R"(long\.wav -> long\.dmc: rate 15 \(33143\.9 Hz\), 4081 bytes, 0\.985 s)"},
     {"dmcconv: long\\.wav: warning: cut to 4081 bytes, the longest DMC sample: keeps 0\\.985 s "
      "of 2\\.000 s"},
     startPlus({"long.dmc"})},
    {"DoubleDashLetsASoundStartWithADash",
     {"--", "-x.wav"},
     0,
     {"-x\\.wav -> -x\\.dmc" + kLine15},
     {},
     startPlus({"-x.dmc"})},
    {"AnOutputOverTheSoundIsRefused",
     {"-o", "./kick.wav", "kick.wav"},
     1,
     {},
     {"dmcconv: kick\\.wav: the sample would overwrite the sound file"},
     kStart},
    {"HelpExplainsTheCommand",
     {"--help"},
     0,
     {R"(Usage: dmcconv \[-r RATE\] \[-o FILE\] SOUND\.\.\.(\n.*)*)"},
     {},
     kStart},
    {"NoSoundIsAUsageError",
     {},
     2,
     {},
     {"dmcconv: no sound file given", "Try 'dmcconv --help' for more information\\."},
     kStart},
    {"ARateOutsideTheTableIsAUsageError",
     {"-r", "16", "kick.wav"},
     2,
     {},
     {"dmcconv: '16' is not a rate index \\(0 to 15\\)", "Try .*"},
     kStart},
    {"OutputWithSeveralSoundsIsAUsageError",
     {"-o", "x.dmc", "kick.wav", "snare.wav"},
     2,
     {},
     {"dmcconv: -o takes a single sound file", "Try .*"},
     kStart},
    {"AnUnknownOptionIsAUsageError",
     {"-x.wav"},
     2,
     {},
     {"dmcconv: unknown option '-x\\.wav'", "Try .*"},
     kStart},
};

// The whole stream must be these lines, each matching its regular expression.
void expectLines(const std::string& text, const std::vector<std::string>& patterns,
                 const char* stream) {
  // A newline follows each pattern, so a missing final newline fails too. With no patterns the
  // expression is empty and matches only an empty stream. The dot does not match a newline, so .+
  // cannot swallow an extra line; the help row allows more lines by spelling the newline out.
  std::string wanted;
  for (const auto& pattern : patterns) wanted += pattern + "\n";
  EXPECT_TRUE(std::regex_match(text, std::regex(wanted))) << stream << ":\n"
                                                          << text << "wanted:\n"
                                                          << wanted;
}

TEST_P(DmcconvCommand, PrintsItsLinesAndExitsWithItsStatus) {
  const auto& row = GetParam();
  // The first word is the path of the program itself, since runProcess does no PATH search.
  std::vector<std::string> argv{DMCCONV_PATH};
  argv.insert(argv.end(), row.arguments.begin(), row.arguments.end());
  // Running inside the folder lets the rows use bare file names, which the expected messages then
  // repeat.
  const auto result = test::runProcess(argv, test::inheritedEnvironment(), folder());

  EXPECT_EQ(result.exitStatus, row.exitStatus) << result.err;
  expectLines(result.out, row.outLines, "stdout");
  expectLines(result.err, row.errLines, "stderr");
  // No temporary file is left behind, and nothing else appears or goes.
  EXPECT_EQ(namesIn(folder()), row.filesAfter);
  // A name check alone would not notice a changed file: after bad.wav fails, the old bad.dmc must
  // still hold its text.
  EXPECT_EQ(contentOf(folder() / "bad.dmc"), "old sample");
  for (const auto& name : row.filesAfter) {
    if (kStart.contains(name)) continue;
    // Finds the sound a new sample came from: kick.dmc loses its last four characters and becomes
    // kick.wav. Only drum.dmc, named with -o, does not follow its sound's name.
    const auto sound =
        name == "drum.dmc" ? std::string("kick.wav") : name.substr(0, name.size() - 4) + ".wav";
    // The one row with -r that adds a file asks for rate 0. A new row with another rate must
    // change this line as well.
    const int rate = row.arguments.size() > 1 && row.arguments[0] == "-r" ? 0 : kDefaultRate;
    EXPECT_EQ(contentOf(folder() / name), expectedSample(folder() / sound, rate)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DmcconvCommand, ::testing::ValuesIn(kCommandCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DmcconvCommandOutput, ReplacesAnOlderSampleWhole) {
  tambrel::testing::TemporaryFolder directory;
  test::writeSoundFile(directory.path() / "kick.wav", kWav, 44100, 0.1, {hit});
  // Far longer than the new sample: 0.1 s at rate 15 is about 3314 bits, or some 415 bytes. If the
  // file were overwritten without being shortened, a tail of x would remain.
  std::ofstream(directory.path() / "kick.dmc") << std::string(10000, 'x');
  const auto result =
      test::runProcess({DMCCONV_PATH, "kick.wav"}, test::inheritedEnvironment(), directory.path());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(contentOf(directory.path() / "kick.dmc"),
            expectedSample(directory.path() / "kick.wav", kDefaultRate));
}

// The same file under another name: an absolute path, a link, a second hard link.
TEST(DmcconvCommandOutput, RefusesAnOutputThatIsTheSoundFileByAnyName) {
  tambrel::testing::TemporaryFolder directory;
  const std::filesystem::path sound = directory.path() / "kick.wav";
  test::writeSoundFile(sound, kWav, 44100, 0.1, {hit});
  // The relative target is resolved from the link's own folder, so it reaches the sound there.
  std::filesystem::create_symlink("kick.wav", directory.path() / "link.wav");
  // A hard link is an equal second name for the same file, with no target path to follow;
  // comparing resolved paths would not reveal it.
  std::filesystem::create_hard_link(sound, directory.path() / "hard.wav");
  const std::string before = contentOf(sound);
  for (const std::string& output :
       {sound.string(), std::string("link.wav"), std::string("hard.wav")}) {
    const auto result = test::runProcess({DMCCONV_PATH, "-o", output, "kick.wav"},
                                         test::inheritedEnvironment(), directory.path());
    EXPECT_EQ(result.exitStatus, 1) << output;
    // The message names the sound as it was given on the command line, whichever output name was
    // tried.
    EXPECT_EQ(result.err, "dmcconv: kick.wav: the sample would overwrite the sound file\n")
        << output;
    EXPECT_EQ(contentOf(sound), before) << output;
  }
  // Refusing must also leave the link itself alone, not put a regular file in its place.
  EXPECT_TRUE(std::filesystem::is_symlink(directory.path() / "link.wav"));
}

}  // namespace
}  // namespace tambrel::dmc
