#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "mml_fixture.hpp"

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
