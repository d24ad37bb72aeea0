#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "json_value.hpp"
#include "mml_fixture.hpp"
#include "tambrel/mml/event_map.hpp"

namespace tambrel::mml::testing {
namespace {

constexpr const char* kCleanSong = "#TITLE Short\nA t120 o5 l4 c d e f g a b > c\n";
constexpr const char* kBrokenSong = "A c d x e\n";

class MmlcTest : public ::testing::Test {
 protected:
  CommandOutput mmlc(const std::string& arguments) {
    return runShell(
        "cd " + shellWord(folder_.path().string()) + " && " + TAMBREL_MMLC + " " + arguments,
        folder_);
  }
  std::size_t filesInFolder() const {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.path()))
      ++count;
    return count;
  }
  TemporaryFolder folder_;
};

TEST_F(MmlcTest, CleanSongWritesTheNsfBesideItAndOneSummaryLine) {
  writeFile(folder_ / "song.mml", kCleanSong);
  const CommandOutput run = mmlc("song.mml");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const auto size = std::filesystem::file_size(folder_ / "song.nsf");
  EXPECT_EQ(run.out, "song.nsf: " + std::to_string(size) + " bytes, channels A, 0:04\n");
  EXPECT_EQ(readFile(folder_ / "song.nsf").substr(0, 5), "NESM\x1a");
  EXPECT_EQ(filesInFolder(), 2u) << "no temporary file is left behind";
}

TEST_F(MmlcTest, OutputOptionNamesTheFile) {
  writeFile(folder_ / "song.mml", kCleanSong);
  std::filesystem::create_directory(folder_ / "out");
  const CommandOutput run = mmlc("-o out/other.nsf song.mml");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "out/other.nsf"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "song.nsf"));
  EXPECT_EQ(run.out.substr(0, 11), "other.nsf: ");
}

TEST_F(MmlcTest, SongWithAnErrorLeavesTheOldNsfUntouched) {
  writeFile(folder_ / "song.mml", kBrokenSong);
  writeFile(folder_ / "song.nsf", "the old file");
  const CommandOutput run = mmlc("song.mml");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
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
  std::string mml;
  for (int line = 0; line < 3000; ++line) mml += "A o4 c16 d+8 e32 f.. g%3 a+ b\n";
  writeFile(folder_ / "song.mml", mml);
  const CommandOutput run = mmlc("song.mml");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("song.mml: error: too much data: the song data are "), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(" bytes too large to fit"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "song.nsf"));
}

constexpr const char* kLoopingSong =
    "A t150 l8 o4 [c d]2 r e4^8 & f4 L g4 a\n"
    "B t140 o3 q6 c4 r8 L e4. g8\n";

// The document mmlc wrote, read on its own, says what the library's map says.
void expectSameMap(const JsonValue& json, const EventMap& map) {
  EXPECT_EQ(json["version"].integer(), 1);
  ASSERT_EQ(json["files"].array().size(), map.files.size());
  for (std::size_t i = 0; i < map.files.size(); ++i)
    EXPECT_EQ(json["files"][i].text(), map.files[i]);
  for (Channel channel : kAllChannels) {
    const JsonValue& loop = json["loops"][std::string(1, channelLetter(channel))];
    const std::optional<ChannelLoop>& expected = map.loops[static_cast<std::size_t>(channel)];
    ASSERT_EQ(loop.isNull(), !expected.has_value()) << channelLetter(channel);
    if (!expected) continue;
    EXPECT_EQ(loop["startFrame"].integer(), expected->startFrame);
    EXPECT_EQ(loop["start"][0].integer(), static_cast<std::int64_t>(expected->start.num));
    EXPECT_EQ(loop["start"][1].integer(), static_cast<std::int64_t>(expected->start.den));
    EXPECT_EQ(loop["length"][0].integer(), static_cast<std::int64_t>(expected->length.num));
    EXPECT_EQ(loop["length"][1].integer(), static_cast<std::int64_t>(expected->length.den));
  }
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
  std::filesystem::create_directory(folder_ / "out");
  const CommandOutput run = mmlc(std::string(c.options) + " " + shellWord(c.source));
  ASSERT_EQ(run.status, 0) << run.err;
  const EventMap map = eventMap(compileText(kLoopingSong, c.source));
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
  EXPECT_EQ(mmlc("--map song.mml").status, 1);
  EXPECT_EQ(mmlc("--map=old.json song.mml").status, 1);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "song.map.json"));
  EXPECT_EQ(readFile(folder_ / "old.json"), "the old map");
  EXPECT_EQ(filesInFolder(), 2u);
}

struct UsageCase {
  const char* name;
  const char* arguments;
  int status;
  const char* stdoutStart;
  const char* stderrStart;
};

class MmlcUsageTest : public MmlcTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(MmlcUsageTest, ExitStatusAndMessage) {
  writeFile(folder_ / "song.mml", kCleanSong);
  const UsageCase& c = GetParam();
  const CommandOutput run = mmlc(c.arguments);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.out.substr(0, std::string(c.stdoutStart).size()), c.stdoutStart);
  EXPECT_EQ(run.err.substr(0, std::string(c.stderrStart).size()), c.stderrStart);
  if (c.status != 0) {
    EXPECT_FALSE(std::filesystem::exists(folder_ / "song.nsf"));
  }
}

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
        UsageCase{"SongAfterDoubleDash", "-I . -- song.mml", 0, "song.nsf: ", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tambrel::mml::testing
