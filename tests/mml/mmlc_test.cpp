/*
 * Runs mmlc through the shell and checks what its caller sees: the exit status, the text on
 * standard output and error, and the files left in the folder. A test writes its songs first, runs
 * mmlc on them, then reads back what came of it, with a count of the folder's entries to catch
 * strays. Three suites take their rows from tables: costly songs, places for the map, and command
 * lines. The map suite also compiles the same text in process, so that the JSON is held against
 * the library's own EventMap and not against numbers written here.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "json_value.hpp"
#include "mml_fixture.hpp"
#include "tambrel/mml/event_map.hpp"
#include "tambrel/testing/gliding_notes.hpp"

namespace tambrel::mml::testing {
namespace {

// Eight quarter notes at 120 beats a minute last 8 * 0.5 = 4 seconds, the "0:04" of the summary
// line.
constexpr const char* kCleanSong = "#TITLE Short\nA t120 o5 l4 c d e f g a b > c\n";
// The x stands in column 7, counted from 1, which is where the error message has to point.
constexpr const char* kBrokenSong = "A c d x e\n";

class MmlcTest : public MmlcInAFolder {
 protected:
  // Counts the entries directly in the folder, hidden names and subfolders included, without
  // descending. The files runShell catches the output in are gone before it returns, so they never
  // add to the count.
  std::size_t filesInFolder() const {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.path()))
      ++count;
    return count;
  }
};

TEST_F(MmlcTest, CleanSongWritesTheNsfBesideItAndOneSummaryLine) {
  writeFile(folder_ / "song.mml", kCleanSong);
  const CommandOutput run = mmlc("song.mml");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // The size comes from the file itself, so the summary is held to what was written and a change
  // in the song data's size doesn't break the test.
  const auto size = std::filesystem::file_size(folder_ / "song.nsf");
  EXPECT_EQ(run.out, "song.nsf: " + std::to_string(size) + " bytes, channels A, 0:04\n");
  EXPECT_EQ(readFile(folder_ / "song.nsf").substr(0, 5), "NESM\x1a");
  // The two are song.mml and song.nsf.
  EXPECT_EQ(filesInFolder(), 2u) << "no temporary file is left behind";
}

TEST_F(MmlcTest, OutputOptionNamesTheFile) {
  writeFile(folder_ / "song.mml", kCleanSong);
  // The folder has to be there beforehand: an output path through missing folders ends in status
  // 2, as the usage cases show.
  std::filesystem::create_directory(folder_ / "out");
  const CommandOutput run = mmlc("-o out/other.nsf song.mml");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "out/other.nsf"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "song.nsf"));
  // The summary gives the file name without its folder: "other.nsf: " is 11 characters, with no
  // "out/" before it.
  EXPECT_EQ(run.out.substr(0, 11), "other.nsf: ");
}

TEST_F(MmlcTest, SongWithAnErrorLeavesTheOldNsfUntouched) {
  writeFile(folder_ / "song.mml", kBrokenSong);
  writeFile(folder_ / "song.nsf", "the old file");
  const CommandOutput run = mmlc("song.mml");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  // The expected text is exactly 40 characters; what follows it on standard error is left open.
  EXPECT_EQ(run.err.substr(0, 40), "song.mml:1:7: error: unknown command 'x'");
  EXPECT_EQ(readFile(folder_ / "song.nsf"), "the old file");
  EXPECT_EQ(filesInFolder(), 2u);
}

TEST_F(MmlcTest, SongWithAnErrorWritesNoNsf) {
  writeFile(folder_ / "song.mml", kBrokenSong);
  EXPECT_EQ(mmlc("song.mml").status, 1);
  EXPECT_EQ(filesInFolder(), 1u);
}

TEST_F(MmlcTest, SongThatDoesNotFitIsAnErrorThatSaysByHowMuch) {
  // Each note changes its vibrato and glides from the one before: over 1 MB,
  // past what even 256 banks hold, with nothing to call or play as a loop.
  std::string mml = "@m0 = { 1, 3, 20 }\n@m1 = { 2, 5, 30 }\n";
  // 32000 keeps each channel below the 32768 notes and rests at which mmlc stops with another
  // message, so it is the size of the data that fails here.
  for (const char* channel : {"A", "B", "C"}) {
    mml.append(channel).append(" l16 ");
    mml.append(tambrel::testing::glidingNotes(32000, 3, 1, {"@m0 ", "@m1 "})).append("\n");
  }
  writeFile(folder_ / "song.mml", mml);
  const CommandOutput run = mmlc("song.mml");
  EXPECT_EQ(run.status, 1);
  // The message names the song but no line or column. It is searched for in two pieces because the
  // byte count between them depends on how the data are packed.
  EXPECT_NE(run.err.find("song.mml: error: too much data: the song data are "), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(" bytes too large to fit"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "song.nsf"));
}

TEST_F(MmlcTest, CheckReportsAsACompileDoesAndWritesNothing) {
  writeFile(folder_ / "song.mml", kCleanSong);
  const CommandOutput clean = mmlc("--check song.mml");
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.out, "");
  EXPECT_EQ(clean.err, "");
  writeFile(folder_ / "broken.mml", kBrokenSong);
  const CommandOutput broken = mmlc("--check broken.mml");
  EXPECT_EQ(broken.status, 1);
  // The second run goes without --check and must complain in the same words. It fails too, so it
  // adds no NSF to the count below, which is the two songs.
  EXPECT_EQ(broken.err, mmlc("broken.mml").err);
  EXPECT_EQ(filesInFolder(), 2u) << "no NSF, map or temporary file";
}

// A FIFO or a device node stays what it is; the NSF goes into it.
TEST_F(MmlcTest, OutputThatIsAFifoIsWrittenIntoAndStaysAFifo) {
  writeFile(folder_ / "song.mml", kCleanSong);
  // Opening a FIFO to write waits until something opens it to read, so mmlc has to run in the
  // background while cat reads. The "cd" belongs to that background job alone; cat stays in the
  // test's own working directory and therefore gets full paths.
  ASSERT_EQ(::mkfifo((folder_ / "pipe").c_str(), 0644), 0);
  // The reader runs beside mmlc, in the shell that started it.
  const CommandOutput run =
      mmlc("-o pipe song.mml & cat " + shellWord((folder_ / "pipe").string()) + " > " +
           shellWord((folder_ / "read.nsf").string()) + "; wait $!");
  // "wait $!" comes last in the command line, so the shell's status is that of the background job,
  // not of cat.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::is_fifo(folder_ / "pipe"));
  EXPECT_EQ(readFile(folder_ / "read.nsf").substr(0, 5), "NESM\x1a");
}

TEST_F(MmlcTest, OutputThatIsADeviceNodeIsWrittenIntoAndStaysADevice) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root makes device nodes";
  writeFile(folder_ / "song.mml", kCleanSong);
  // A node of the null device of its own, so that no mistake can touch /dev/null.
  ASSERT_EQ(::mknod((folder_ / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  const CommandOutput run = mmlc("-o null song.mml");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::is_character_file(folder_ / "null"));
  // The song and the node: nothing was written beside the device under a temporary name or as
  // song.nsf.
  EXPECT_EQ(filesInFolder(), 2u);
}

// Songs made to cost: each is answered with the message that names what is
// wrong, once.
struct HostileCase {
  // Becomes the end of the test's name, so it must be unique in its table and hold only letters,
  // digits and underscores.
  const char* name;
  std::string song;
  std::string message;  // how standard error starts
};

// GoogleTest finds this by the argument's type, so it must stay in the type's namespace. Without
// it a failing row would be shown as a dump of the object's bytes.
void PrintTo(const HostileCase& row, std::ostream* out) { *out << row.name; }

std::string repeated(const std::string& text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

const HostileCase kHostileCases[] = {
    {"SharpsPastSixteenBits", "A c" + std::string(65536, '+') + "\n",
     "song.mml:1:3: error: note o5465 e is out of range on pulse 1 (timer period -1; it plays 8 "
     "to 2047)"},
    {"FlatsPastSixteenBits", "A o0 c" + std::string(100000, '-') + "\n",
     "song.mml:1:6: error: note number -100000 is out of range on pulse 1"},
    {"NotesPastWhatAnNsfHoldsWithoutRepeats", "A " + repeated("c16 ", 40000) + "\n",
     "song.mml:1:" + std::to_string(3 + 4 * 32768) +
         ": error: channel A plays more than 32768 notes and rests; no NSF holds that many"},
    {"NotesPastWhatAnNsfHoldsOverManyLines", repeated("A " + repeated("c16 ", 100) + "\n", 400),
     "song.mml:328:275: error: channel A plays more than 32768 notes and rests; no NSF holds that "
     "many"},
    {"RepeatsWithoutNotes", "A [[[[[[[[v1]255]255]255]255]255]255]255]255\n",
     "song.mml:1:11: error: channel A runs more than 2097152 commands with its repeats unrolled; "
     "the compiler plays no more"},
    {"LongLineWithManyErrors", "A " + repeated(repeated("c8 ", 7000) + "x ", 50) + "\n",
     "song.mml:1:21003: error: unknown command 'x'"},
};

class MmlcHostileTest : public MmlcTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(MmlcHostileTest, AnswersWithTheMessageOfTheRealProblem) {
  const HostileCase& c = GetParam();
  writeFile(folder_ / "song.mml", c.song);
  const CommandOutput run = mmlc("song.mml");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.substr(0, c.message.size()), c.message);
  // Each message is three lines, the echoed line cut to a window.
  std::size_t longest = 0;
  // Walks standard error line by line, measuring each without its newline.
  for (std::size_t start = 0; start < run.err.size();) {
    const std::size_t end = run.err.find('\n', start);
    longest = std::max(longest, end - start);
    start = end + 1;
  }
  // The source lines run to over a million characters in the last row, so echoing one whole would
  // break this bound at once.
  EXPECT_LT(longest, 400u);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "song.nsf"));
}

INSTANTIATE_TEST_SUITE_P(Hostile, MmlcHostileTest, ::testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// More notes than a channel holds events, slurred each to its own pitch so
// that they make half as many: the song plays to its end, as long as the
// same notes written whole.
TEST_F(MmlcTest, SlurredNotesPastTheLimitOfEventsPlayToTheEnd) {
  // 40000 sixteenths, past the 32768 limit, but each slurred pair lasts one eighth, so both songs
  // have the same length.
  writeFile(folder_ / "slurred.mml", "A t150 l16 o4 " + repeated("c&c ", 20000) + "d4\n");
  writeFile(folder_ / "whole.mml", "A t150 l16 o4 " + repeated("c8 ", 20000) + "d4\n");
  const CommandOutput slurred = mmlc("slurred.mml");
  const CommandOutput whole = mmlc("whole.mml");
  ASSERT_EQ(slurred.status, 0) << slurred.err;
  ASSERT_EQ(whole.status, 0) << whole.err;
  // Keeps everything from the last space on, so the result still has that space in front and the
  // newline behind.
  const auto length = [](const std::string& summary) { return summary.substr(summary.rfind(' ')); };
  EXPECT_EQ(length(slurred.out), length(whole.out)) << slurred.out;
  // An eighth at 150 beats a minute is 0.2 seconds: 20000 of them and one quarter make 4000.4
  // seconds, or 66:40.
  EXPECT_EQ(length(whole.out), " 66:40\n");
}

// With the repeat played out, A has nine notes and rests and B has four, 13 together. The two
// channels differ in tempo and in where L stands, so a mix-up of their loops would show.
constexpr const char* kLoopingSong =
    "A t150 l8 o4 [c d]2 r e4^8 & f4 L g4 a\n"
    "B t140 o3 q6 c4 r8 L e4. g8\n";

// The document mmlc wrote, read on its own, says what the library's map says.
void expectSameMap(const JsonValue& json, const EventMap& map) {
  // The size checks are ASSERTs because the loops after them index both sides. A failed ASSERT
  // returns from this function only, not from the test that called it, so a caller should do
  // nothing after it that relies on the match.
  EXPECT_EQ(json["version"].integer(), 1);
  ASSERT_EQ(json["files"].array().size(), map.files.size());
  for (std::size_t i = 0; i < map.files.size(); ++i)
    EXPECT_EQ(json["files"][i].text(), map.files[i]);
  for (Channel channel : kAllChannels) {
    const JsonValue& loop = json["loops"][std::string(1, channelLetter(channel))];
    const std::optional<ChannelLoop>& expected = map.loops[static_cast<std::size_t>(channel)];
    // A channel without a loop must be null in the JSON; the two sides have to agree on that
    // before the values can be compared.
    ASSERT_EQ(loop.isNull(), !expected.has_value()) << channelLetter(channel);
    if (!expected) continue;
    EXPECT_EQ(loop["startFrame"].integer(), expected->startFrame);
    // Start and length are written as a pair, numerator then denominator, so they compare exactly,
    // with no rounding.
    EXPECT_EQ(loop["start"][0].integer(), static_cast<std::int64_t>(expected->start.num));
    EXPECT_EQ(loop["start"][1].integer(), static_cast<std::int64_t>(expected->start.den));
    EXPECT_EQ(loop["length"][0].integer(), static_cast<std::int64_t>(expected->length.num));
    EXPECT_EQ(loop["length"][1].integer(), static_cast<std::int64_t>(expected->length.den));
  }
  // The order matters: an event is a bare array, and these names say what each position holds. The
  // indexes 0 to 7 below follow the same order and must change with it.
  const std::vector<std::string> fields{"channel", "kind",       "file",       "line",
                                        "column",  "characters", "startFrame", "frames"};
  ASSERT_EQ(json["eventFields"].array().size(), fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i)
    EXPECT_EQ(json["eventFields"][i].text(), fields[i]);
  ASSERT_EQ(json["events"].array().size(), map.events.size());
  for (std::size_t i = 0; i < map.events.size(); ++i) {
    const JsonValue& event = json["events"][i];
    const MappedEvent& expected = map.events[i];
    ASSERT_EQ(event.array().size(), fields.size());
    EXPECT_EQ(event[0].text(), std::string(1, channelLetter(expected.channel))) << i;
    EXPECT_EQ(event[1].text(), expected.rest ? "r" : "n") << i;
    EXPECT_EQ(event[2].integer(), expected.file) << i;
    EXPECT_EQ(event[3].integer(), expected.line) << i;
    EXPECT_EQ(event[4].integer(), expected.column) << i;
    EXPECT_EQ(event[5].integer(), expected.characters) << i;
    EXPECT_EQ(event[6].integer(), expected.startFrame) << i;
    EXPECT_EQ(event[7].integer(), expected.frames) << i;
  }
}

// The options go into the command line as they are, for the shell to split, while the source name
// is quoted into one word. The map's path is relative to the test's folder.
struct MapCase {
  const char* name;
  const char* source;
  const char* options;
  const char* mapFile;
};

void PrintTo(const MapCase& c, std::ostream* out) { *out << c.name; }

class MmlcMapTest : public MmlcTest, public ::testing::WithParamInterface<MapCase> {};

TEST_P(MmlcMapTest, WritesTheLibrarysMapAsJson) {
  const MapCase& c = GetParam();
  writeFile(folder_ / c.source, kLoopingSong);
  // Made for every row, though only those that write below out/ need it.
  std::filesystem::create_directory(folder_ / "out");
  const CommandOutput run = mmlc(std::string(c.options) + " " + shellWord(c.source));
  ASSERT_EQ(run.status, 0) << run.err;
  // Compiled under the same file name as on the command line, since the map lists the names of its
  // files.
  const EventMap map = eventMap(compileText(kLoopingSong, c.source));
  // Keeps the comparison from passing on a map with few or no events.
  ASSERT_GT(map.events.size(), 10u);
  expectSameMap(JsonReader::parse(readFile(folder_ / c.mapFile)), map);
}

INSTANTIATE_TEST_SUITE_P(
    Map, MmlcMapTest,
    ::testing::Values(MapCase{"BesideTheNsf", "song.mml", "--map", "song.map.json"},
                      MapCase{"BesideTheNsfThatOIsNames", "song.mml", "-o out/tune.nsf --map",
                              "out/tune.map.json"},
                      MapCase{"WhereTheOptionSays", "song.mml", "--map=out/m.json", "out/m.json"},
                      MapCase{"SourceNameWithAQuoteAndABackslash", "say \"hi\\\".mml", "--map",
                              "say \"hi\\\".map.json"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MmlcTest, SongWithAnErrorWritesNoMapAndLeavesAnOldOneUntouched) {
  writeFile(folder_ / "song.mml", kBrokenSong);
  writeFile(folder_ / "old.json", "the old map");
  // The first run would create a map under the default name, the second would overwrite the one
  // already there; both must stop before either happens.
  EXPECT_EQ(mmlc("--map song.mml").status, 1);
  EXPECT_EQ(mmlc("--map=old.json song.mml").status, 1);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "song.map.json"));
  EXPECT_EQ(readFile(folder_ / "old.json"), "the old map");
  EXPECT_EQ(filesInFolder(), 2u);
}

// The two texts are only the beginnings of the streams, each compared over its own length, so a
// row can stop before wording that comes from the system or changes with the version.
struct UsageCase {
  const char* name;
  const char* arguments;
  int status;
  const char* stdoutStart;
  const char* stderrStart;
};

class MmlcUsageTest : public MmlcTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(MmlcUsageTest, ExitStatusAndMessage) {
  // Written for every row, so that a row such as TwoSongs fails for its command line and not for
  // want of the song.
  writeFile(folder_ / "song.mml", kCleanSong);
  const UsageCase& c = GetParam();
  const CommandOutput run = mmlc(c.arguments);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.out.substr(0, std::string(c.stdoutStart).size()), c.stdoutStart);
  EXPECT_EQ(run.err.substr(0, std::string(c.stderrStart).size()), c.stderrStart);
  // Nothing is asked of the successful rows, because they differ: --help compiles no song, while
  // the row with "--" does.
  if (c.status != 0) {
    EXPECT_FALSE(std::filesystem::exists(folder_ / "song.nsf"));
  }
}

// Status 2 covers a wrong command line as well as files that can't be read or written; an error in
// the song itself is status 1 in the tests above. The usage text goes to standard output when
// asked for, but to standard error when no song is given.
INSTANTIATE_TEST_SUITE_P(
    Usage, MmlcUsageTest,
    ::testing::Values(
        UsageCase{"Help", "--help", 0, "usage: mmlc [-I DIR]... [-o FILE] [--] SONG.mml\n", ""},
        UsageCase{"Version", "--version", 0, "mmlc ", ""},
        UsageCase{"NoSong", "", 2, "", "mmlc: no song given\nusage: "},
        UsageCase{"UnknownOption", "-x song.mml", 2, "", "mmlc: unknown option '-x'\n"},
        UsageCase{"IncludeWithoutDirectory", "song.mml -I", 2, "", "mmlc: '-I' needs a value\n"},
        UsageCase{"TwoSongs", "song.mml song.mml", 2, "", "mmlc: one song at a time\n"},
        UsageCase{"UnreadableSong", "missing.mml", 2, "",
                  "mmlc: missing.mml: No such file or directory\n"},
        UsageCase{"FolderForSong", ".", 2, "", "mmlc: .: "},
        UsageCase{"UnwritableOutput", "-o no/such/folder/x.nsf song.mml", 2, "",
                  "mmlc: cannot write no/such/folder/x.nsf: No such file or directory\n"},
        UsageCase{"SongAfterDoubleDash", "-I . -- song.mml", 0, "song.nsf: ", ""},
        UsageCase{"CheckWithAnOutput", "--check -o x.nsf song.mml", 2, "",
                  "mmlc: '--check' writes no file: it goes without '-o', '--map' and '--wav'\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tambrel::mml::testing
