// `#INCLUDE`: another file read in as if its lines stood there, found beside
// the file that includes it, then in each -I folder in order.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "mml_fixture.hpp"
#include "tambrel/mml/event_map.hpp"

namespace tambrel::mml::testing {
namespace {

class IncludeTest : public MmlcInAFolder {};

// Compares whole NSF files, so the included text must give the same bytes as the typed one. The
// envelope @v3 is defined only in the included file, yet the A line after the directive uses it,
// and channel A carries on from the c4 before it.
TEST_F(IncludeTest, IncludedLinesCompileAsIfTypedWhereTheDirectiveStands) {
  std::filesystem::create_directories(folder_ / "lib");
  writeFile(folder_ / "lib/drums.mml", "@v3 = { 15 9 4 }\nD @v3 o0 c8 a8\n");
  writeFile(folder_ / "song.mml", "A o5 c4\n#INCLUDE \"drums.mml\" ; the kit\nA @v3 e4\n");
  ASSERT_EQ(mmlc("-I lib song.mml").status, 0);
  const CompileResult typed = compileText("A o5 c4\n@v3 = { 15 9 4 }\nD @v3 o0 c8 a8\nA @v3 e4\n");
  EXPECT_EQ(readBytes(folder_ / "song.nsf"), typed.nsf);
}

// Each candidate file holds a different note, so the notes in the NSF tell which files were read.
TEST_F(IncludeTest, FileBesideTheIncludingFileComesFirstThenTheFoldersInOrder) {
  for (const char* folder : {"one", "two", "one/sub"}) {
    std::filesystem::create_directories(folder_ / folder);
  }
  writeFile(folder_ / "one/verse.mml", "A c4\n#INCLUDE \"tail.mml\"\n");
  writeFile(folder_ / "two/verse.mml", "A d4\n");
  writeFile(folder_ / "two/tail.mml", "A e4\n");
  writeFile(folder_ / "one/tail.mml", "A f4\n");
  writeFile(folder_ / "song.mml", "#INCLUDE \"verse.mml\"\n");
  // Folder two is searched first, so its d4 is the whole song.
  ASSERT_EQ(mmlc("-I two -I one --map song.mml").status, 0);
  EXPECT_EQ(readBytes(folder_ / "song.nsf"), compileText("A d4\n").nsf);
  ASSERT_EQ(mmlc("-I one -I two --map song.mml").status, 0);
  // Now one/verse.mml is found: its c4, then the f4 of one/tail.mml and not the e4 of
  // two/tail.mml.
  EXPECT_EQ(readBytes(folder_ / "song.nsf"), compileText("A c4 f4\n").nsf)
      << "tail.mml beside one/verse.mml, before the folders";
  // The order is that in which the files are first read, with the main file at index 0.
  EXPECT_NE(readFile(folder_ / "song.map.json")
                .find(R"("files":["song.mml","one/verse.mml","one/tail.mml"])"),
            std::string::npos);
  EXPECT_NE(readFile(folder_ / "song.map.json").find(R"(["A","n",2,1,3,2,)"), std::string::npos)
      << "the event names the file it is written in";
}

TEST_F(IncludeTest, FileLargerThanSixteenMegabytesIsNotRead) {
  writeFile(folder_ / "huge.mml", "A c\n");
  // One byte over the limit, 16777217 in all. Growing the file this way fills it with zeros
  // without writing them out.
  std::filesystem::resize_file(folder_ / "huge.mml", 16 * 1024 * 1024 + 1);  // sparse
  writeFile(folder_ / "song.mml", "#INCLUDE \"huge.mml\"\n");
  const CommandOutput run = mmlc("song.mml");
  EXPECT_EQ(run.status, 1);
  // The 71 characters are the message line, 68 with its line break, and the first three of the
  // quoted source line. Column 10 is the opening quote, after the nine characters of "#INCLUDE ".
  EXPECT_EQ(run.err.substr(0, 71),
            "song.mml:1:10: error: included file 'huge.mml' is larger than 16 MB\n#IN");
}

// One broken song: the files to write into the folder and the exact error output they must give.
// The name becomes part of the test's name, so it holds only letters.
struct IncludeProblem {
  const char* name;
  std::vector<std::pair<const char*, const char*>> files;  // song.mml first
  const char* err;
};

// WithParamInterface adds only GetParam; TestWithParam would bring in a second ::testing::Test
// base beside the fixture's own.
class IncludeProblemTest : public IncludeTest,
                           public ::testing::WithParamInterface<IncludeProblem> {};

// The whole error output is compared, so an extra or missing note fails too. A failed compile must
// also leave no song.nsf behind.
TEST_P(IncludeProblemTest, ReportsThePlaceInTheIncludedFileAndTheIncludes) {
  for (const auto& [name, text] : GetParam().files) writeFile(folder_ / name, text);
  const CommandOutput run = mmlc("song.mml");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, GetParam().err);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "song.nsf"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IncludeProblemTest,
    ::testing::Values(
        IncludeProblem{"ErrorInsideAnIncludedFile",
                       {{"song.mml", "A c\n#INCLUDE \"a.mml\"\n"},
                        {"a.mml", "#INCLUDE \"b.mml\"\n"},
                        {"b.mml", "\nB c x\n"}},
                       "b.mml:2:5: error: unknown command 'x'\nB c x\n    ^\n"
                       "a.mml:1:10: note: included from here\n#INCLUDE \"b.mml\"\n         ^\n"
                       "song.mml:2:10: note: included from here\n#INCLUDE \"a.mml\"\n         ^\n"},
        IncludeProblem{"MissingFileAtTheDirective",
                       {{"song.mml", "A c\n#INCLUDE \"gone.mml\"\n"}},
                       "song.mml:2:10: error: included file 'gone.mml' is not found beside the "
                       "file that includes it or in a '-I' folder\n#INCLUDE \"gone.mml\"\n"
                       "         ^\n"},
        IncludeProblem{
            "CycleNamesTheChain",
            {{"song.mml", "#INCLUDE \"a.mml\"\n"}, {"a.mml", "A c\n#INCLUDE \"song.mml\"\n"}},
            "a.mml:2:10: error: files include each other in a cycle: song.mml "
            "includes a.mml includes song.mml\n#INCLUDE \"song.mml\"\n         ^\n"
            "song.mml:1:10: note: included from here\n#INCLUDE \"a.mml\"\n"
            "         ^\n"},
        IncludeProblem{"NameWithoutQuotes",
                       {{"song.mml", "#INCLUDE a.mml\n"}, {"a.mml", "A c\n"}},
                       "song.mml:1:10: error: '#INCLUDE' needs a file name in quotes\n"
                       "#INCLUDE a.mml\n         ^\n"},
        IncludeProblem{
            "SecondDefinitionNamesTheFileOfTheFirst",
            {{"song.mml", "#INCLUDE \"a.mml\"\n@v1 = { 3 }\n"}, {"a.mml", "@v1 = { 2 }\n"}},
            "song.mml:2:1: error: volume envelope 1 is defined twice (first at "
            "a.mml:1)\n@v1 = { 3 }\n^\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tambrel::mml::testing
