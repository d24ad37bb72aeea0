/*
 * Runs the bundled mmlc program as a child process and checks what a user would see: exit status,
 * messages, the files left behind and the WAV itself. Each test gets a folder holding a song and
 * its sample, runs one command line there, then reads back the output. The parameter tables cover
 * successful renders, single songs picked from an album, and command lines that must fail.
 * Expected lengths come from the frame counts beside the fixture songs, and the album's sound is
 * held against libgme sample by sample.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "render_fixture.hpp"
#include "tambrel/common/shell_word.hpp"
#include "tambrel/testing/temporary_folder.hpp"

namespace tambrel::render::testing {
namespace {

using ::tambrel::testing::TemporaryFolder;

struct CommandOutput {
  // Stays -1 when the command did not exit normally, for instance when a signal ended it, so it
  // matches no expected exit status.
  int status = -1;
  std::string out, err;
};

// GoogleTest builds a new fixture for every table row, so files written by one row are not in the
// folder of the next.
class MmlcWavTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The looping song names hit.dmc without a path, so the sample has to lie in the same folder
    // as song.mml.
    writeSampleBeside(folder_.path());
    std::ofstream(folder_ / "song.mml") << kLoopingSong;
  }
  // The bundle's mmlc, run in the folder as the compile job runs it.
  CommandOutput mmlc(const std::string& arguments) {
    const std::string out = (folder_ / ".stdout").string();
    const std::string err = (folder_ / ".stderr").string();
    // The cd lets the tables use bare file names. The paths are quoted for the shell, but the
    // arguments go in as they are so that the shell splits them into separate words.
    const int raw = std::system(("cd " + shellWord(folder_.path().string()) + " && " +
                                 shellWord(TAMBREL_MMLC_IN_BUNDLE) + " " + arguments + " >" +
                                 shellWord(out) + " 2>" + shellWord(err))
                                    .c_str());
    // Both captures must be read before they are removed below, and removed before returning: the
    // tests list or count the folder's files and expect only the inputs and what mmlc wrote.
    CommandOutput output{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readText(out), readText(err)};
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return output;
  }
  TemporaryFolder folder_{"render-mmlc-test-"};
};

struct WavRunCase {
  const char* name;
  const char* arguments;
  std::vector<const char*> files;  // every file of the folder after the run
  const char* wav;
  int rate;
  int subformat;
  int loops;
  const char* summaryEnd;  // after "NAME.wav: N bytes"
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in its messages
// instead of the struct's raw bytes.
void PrintTo(const WavRunCase& row, std::ostream* out) { *out << row.name; }

class MmlcWavRunTest : public MmlcWavTest, public ::testing::WithParamInterface<WavRunCase> {};

TEST_P(MmlcWavRunTest, CompilesAndRendersInOneStep) {
  const WavRunCase& c = GetParam();
  const CommandOutput run = mmlc(c.arguments);
  // Stops here on failure, with mmlc's own message, since the checks below need a WAV to open.
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
    files.push_back(entry.path().filename().string());
  }
  // A directory is listed in no fixed order. The rows must give their files in byte order too,
  // where '-' comes before '.': song-triangle.wav stands before song.mml.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, std::vector<std::string>(c.files.begin(), c.files.end()));

  const WavFile wav = readWav(folder_ / c.wav);
  EXPECT_EQ(wav.info.samplerate, c.rate);
  // libsndfile keeps the container and the sample format in one number, so this checks both at
  // once.
  EXPECT_EQ(wav.info.format, SF_FORMAT_WAV | c.subformat);
  EXPECT_EQ(wav.title, "Loop Test");
  // The compiler's length: the intro, the passes, the fade.
  const double seconds =
      (kLoopingIntroFrames + c.loops * kLoopingPassFrames) * kFramePeriod + kFadeOutSeconds;
  // Two passes make 24 + 2 * 96 = 216 frames of 16639 us, about 3.594 s before the fade; three
  // passes make 312 frames, about 5.191 s. Rounding to the nearest sample happens once, on the
  // whole length.
  EXPECT_EQ(wav.info.frames, std::llround(seconds * c.rate));
  const std::string summary = std::string(c.wav) + ": " +
                              std::to_string(std::filesystem::file_size(folder_ / c.wav)) +
                              " bytes" + c.summaryEnd + "\n";
  // Other lines may stand around the summary, but the newline at its end means nothing may follow
  // the expected words on that line.
  EXPECT_NE(run.out.find(summary), std::string::npos) << run.out;
}

// The first row gives no rate, depth or loop count and so pins the defaults: 44100 Hz, 16 bits,
// two passes. Its file list also shows that --wav alone leaves no NSF, while the last row asks for
// one with -o.
INSTANTIATE_TEST_SUITE_P(
    Runs, MmlcWavRunTest,
    ::testing::Values(WavRunCase{"WavInsteadOfNsf",
                                 "--wav song.wav song.mml",
                                 {"hit.dmc", "song.mml", "song.wav"},
                                 "song.wav",
                                 44100,
                                 SF_FORMAT_PCM_16,
                                 2,
                                 ", 44100 Hz, 16-bit, 0:07"},
                      WavRunCase{"RateDepthAndLoops",
                                 "--wav out.wav --rate 48000 --bits 24 --loops 3 song.mml",
                                 {"hit.dmc", "out.wav", "song.mml"},
                                 "out.wav",
                                 48000,
                                 SF_FORMAT_PCM_24,
                                 3,
                                 ", 48000 Hz, 24-bit, 0:08"},
                      WavRunCase{"StemsAndTheNsfToo",
                                 "-o song.nsf --stems --wav song.wav song.mml",
                                 {"hit.dmc", "song-dpcm.wav", "song-noise.wav", "song-pulse1.wav",
                                  "song-pulse2.wav", "song-triangle.wav", "song.mml", "song.nsf",
                                  "song.wav"},
                                 "song.wav",
                                 44100,
                                 SF_FORMAT_PCM_16,
                                 2,
                                 ", 44100 Hz, 16-bit, 0:07, and 5 stems"}),
    [](const auto& info) { return std::string(info.param.name); });

// An album of the ending song, then the looping one: --song renders the song
// it names as libgme plays that track, as long as the song alone.
struct AlbumSongCase {
  const char* name;
  const char* songOption;
  int track;  // from 0
  bool loops;
  const char* title;  // the song's own name; the album is the file's title
};

void PrintTo(const AlbumSongCase& row, std::ostream* out) { *out << row.name; }

class MmlcWavAlbumTest : public MmlcWavTest, public ::testing::WithParamInterface<AlbumSongCase> {};

TEST_P(MmlcWavAlbumTest, RendersTheSongItNames) {
  const AlbumSongCase& c = GetParam();
  // Drops the ending song's first line, its #TITLE, so that the album's title is the only one in
  // the file.
  const std::string withoutTitle = [] {
    const std::string ending = kEndingSong;
    return ending.substr(ending.find('\n') + 1);
  }();
  const std::string album =
      std::string("#TITLE Album Test\n#SONG End\n") + withoutTitle + "#SONG Loop\n" +
      std::string(kLoopingSong).substr(std::string(kLoopingSong).find("@DPCM0"));
  std::ofstream(folder_ / "album.mml") << album;
  const CommandOutput run = mmlc(std::string(c.songOption) + " --wav album.wav album.mml");
  ASSERT_EQ(run.status, 0) << run.err;
  const WavFile wav = readWav(folder_ / "album.wav");
  EXPECT_EQ(wav.title, c.title);
  EXPECT_EQ(wav.album, "Album Test");
  // The tag counts tracks from 1, while the row and libgme count from 0.
  EXPECT_EQ(wav.trackNumber, std::to_string(c.track + 1));
  // Only the looping song gets a fade. The ending song lasts just its 96 frames, about 1.597 s or
  // 70443 samples.
  const double seconds =
      c.loops ? (kLoopingIntroFrames + 2 * kLoopingPassFrames) * kFramePeriod + kFadeOutSeconds
              : kEndingFrames * kFramePeriod;
  EXPECT_EQ(wav.info.frames, std::llround(seconds * 44100));
  // libgme's reference has no fade, so the last three seconds of a looping song are left out of
  // the comparison.
  const auto heard = static_cast<std::size_t>(wav.info.frames - (c.loops ? 3 * 44100 : 0));
  const std::vector<std::int16_t> reference =
      libgmeRender(compileNsf(album, folder_.path()), 44100, heard, c.track);
  // Counting the differences gives one failure with a total rather than one for every sample that
  // is off.
  std::size_t differing = 0;
  for (std::size_t i = 0; i < heard; ++i) differing += wav.at(i) != reference[i];
  EXPECT_EQ(differing, 0u);
}

INSTANTIATE_TEST_SUITE_P(Songs, MmlcWavAlbumTest,
                         ::testing::Values(AlbumSongCase{"TheFirstWithoutTheOption", "", 0, false,
                                                         "End"},
                                           AlbumSongCase{"TheSecond", "--song=2", 1, true, "Loop"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct UsageCase {
  const char* name;
  const char* arguments;
  int status;
  const char* stderrStart;
};

void PrintTo(const UsageCase& row, std::ostream* out) { *out << row.name; }

class MmlcWavUsageTest : public MmlcWavTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(MmlcWavUsageTest, ExitStatusAndMessageAndNoFile) {
  const UsageCase& c = GetParam();
  std::ofstream(folder_ / "broken.mml") << "A c d x e\n";
  // Counted after broken.mml is written, so a failed run must leave exactly the inputs. A folder
  // created on the way to an unwritable path would be counted as well.
  const std::size_t before = filesIn(folder_.path());
  const CommandOutput run = mmlc(c.arguments);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.out, "");
  // Only the start is compared, so a row can leave out what follows, such as the usage text or the
  // rest of a diagnostic.
  EXPECT_EQ(run.err.substr(0, std::string(c.stderrStart).size()), c.stderrStart) << run.err;
  EXPECT_EQ(filesIn(folder_.path()), before);
}

// Status 2 goes with a bad command line, an output that cannot be written or a song number the
// file lacks; status 1 goes with an error in the song's text. In "A c d x e" the x is the seventh
// character, hence 1:7.
INSTANTIATE_TEST_SUITE_P(
    Usage, MmlcWavUsageTest,
    ::testing::Values(
        UsageCase{"WavWithoutFile", "song.mml --wav", 2, "mmlc: '--wav' needs a value\nusage: "},
        UsageCase{"RateWithoutValue", "--wav x.wav song.mml --rate", 2,
                  "mmlc: '--rate' needs a value\n"},
        UsageCase{"OtherRate", "--wav x.wav --rate 22050 song.mml", 2,
                  "mmlc: '--rate' is 44100 or 48000\n"},
        UsageCase{"OtherDepth", "--wav x.wav --bits 8 song.mml", 2, "mmlc: '--bits' is 16 or 24\n"},
        UsageCase{"NoLoops", "--wav x.wav --loops 0 song.mml", 2,
                  "mmlc: '--loops' is a whole number from 1 to 99\n"},
        UsageCase{"LoopsNotANumber", "--wav x.wav --loops two song.mml", 2,
                  "mmlc: '--loops' is a whole number from 1 to 99\n"},
        UsageCase{"StemsWithoutWav", "--stems song.mml", 2,
                  "mmlc: '--rate', '--bits', '--loops' and '--stems' go with '--wav'\n"},
        UsageCase{"UnwritableWav", "--wav no/such/folder/x.wav song.mml", 2,
                  "mmlc: cannot write no/such/folder/x.wav: No such file or directory\n"},
        UsageCase{"SongPastTheFile", "--wav x.wav --song=2 song.mml", 2,
                  "mmlc: song.mml: there is no song 2; the file has 1 song\n"},
        UsageCase{"SongWithAnError", "--wav broken.wav broken.mml", 1,
                  "broken.mml:1:7: error: unknown command 'x'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tambrel::render::testing
