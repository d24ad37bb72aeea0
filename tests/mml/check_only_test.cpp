// A compile for the check alone: the same messages, timing and driver's
// song as a full compile, and no NSF.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mml_fixture.hpp"
#include "tambrel/mml/dmc_sound_converter.hpp"
#include "tambrel/mml/event_map.hpp"
#include "tambrel/mml/event_map_json.hpp"
#include "tambrel/mml/song_length.hpp"
#include "tambrel/testing/square_free.hpp"

namespace tambrel::mml::testing {
namespace {

struct BothWays {
  CompileResult full, check;
};

BothWays compileBothWays(const std::filesystem::path& song) {
  CompileOptions options;
  options.sourceDirectory = song.parent_path();
  options.soundConverter = dmcSoundConverter();
  const std::string text = readFile(song);
  BothWays both;
  both.full = compileSource(text, song.filename().string(), options);
  options.checkOnly = true;
  both.check = compileSource(text, song.filename().string(), options);
  return both;
}

// What the check uses: the messages, and the map and length of a song without errors.
void expectSameReport(const BothWays& both) {
  const CompileResult& full = both.full;
  const CompileResult& check = both.check;
  EXPECT_EQ(check.formattedDiagnostics(), full.formattedDiagnostics());
  ASSERT_EQ(check.diagnostics.size(), full.diagnostics.size());
  for (std::size_t i = 0; i < full.diagnostics.size(); ++i) {
    EXPECT_EQ(check.diagnostics[i].file, full.diagnostics[i].file);
    EXPECT_EQ(check.diagnostics[i].context.size(), full.diagnostics[i].context.size());
  }
  EXPECT_EQ(check.hasErrors, full.hasErrors);
  EXPECT_TRUE(check.nsf.empty());
  if (full.hasErrors) return;
  EXPECT_EQ(eventMapJson(eventMap(check)), eventMapJson(eventMap(full)));
  const render::SongLength checkLength = songLength(check.song);
  const render::SongLength fullLength = songLength(full.song);
  EXPECT_EQ(checkLength.intro.count(), fullLength.intro.count());
  ASSERT_EQ(checkLength.loop.has_value(), fullLength.loop.has_value());
  if (fullLength.loop) {
    EXPECT_EQ(checkLength.loop->count(), fullLength.loop->count());
  }
}

// `line` 1000 times on each of A to C.
std::string repeatedLines(const std::string& line) {
  std::string song;
  for (const char* channel : {"A ", "B ", "C "}) {
    for (int i = 0; i < 1000; ++i) song += channel + line + "\n";
  }
  return song;
}

// Past what even 256 banks hold: each note changes its vibrato and glides,
// and no line follows itself, so that none plays as a loop.
std::string unrepeatedLines() {
  const char* const lines[] = {" @g2 @m0 c8 @m1 e16 @m0 g32 @m1 b8. @m0 > c16 < @m1 a+32 @m0 f8\n",
                               " @g2 @m0 d8 @m1 f16 @m0 a32 @m1 c8. @m0 > d16 < @m1 b32 @m0 g8\n",
                               " @g2 @m0 e8 @m1 g16 @m0 b32 @m1 d8. @m0 > e16 < @m1 c32 @m0 a8\n"};
  std::string song = "@m0 = { 1, 3, 20 }\n@m1 = { 2, 5, 30 }\n";
  for (const char* channel : {"A", "B", "C"}) {
    for (int line : tambrel::testing::squareFreeSequence(4000)) {
      song.append(channel).append(lines[line]);
    }
  }
  return song;
}

struct CheckCase {
  const char* name;
  std::vector<std::pair<const char*, std::string>> files;  // song.mml and what it includes
  bool errors = true;
};

class CheckOnlyTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckOnlyTest, ReportsAsAFullCompile) {
  TemporaryFolder folder;
  for (const auto& [name, text] : GetParam().files) writeFile(folder / name, text);
  const BothWays both = compileBothWays(folder / "song.mml");
  expectSameReport(both);
  EXPECT_EQ(both.full.hasErrors, GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(
    Songs, CheckOnlyTest,
    ::testing::Values(
        CheckCase{
            "Clean", {{"song.mml", "#TITLE Clean\nA t140 l8 o4 c d e f g4 r4\nB o3 c2\n"}}, false},
        CheckCase{"WarningsOnly",
                  {{"song.mml", "#TITLE Odd\n#TITLE Twice\nA t255 l64 c c c & r\nB c1 L\n"}},
                  false},
        CheckCase{"ErrorsAndWarnings",
                  {{"song.mml", "A o9 c %3 @v7 c\nB k-99 l0 c & ^\nC o0 c\n#BOGUS\n"}}},
        CheckCase{"ErrorsInIncludedFiles",
                  {{"song.mml", "A c\n#INCLUDE \"verse.mml\"\n$p = { o9 c }\nB $p $q\n"},
                   {"verse.mml", "A @v3 d\n#INCLUDE \"tail.mml\"\n#INCLUDE \"missing.mml\"\n"},
                   {"tail.mml", "B l0 e & r\n"}}},
        CheckCase{"AlbumWithProblemsInItsSongs",
                  {{"song.mml",
                    "#TITLE Album\n#SONG One\nA c d e\nB o0 c\n#SONG Two\nA l64 c & r\n"
                    "#SONG Three\nC @v9 c\n"}}},
        CheckCase{"AlbumThatFits",
                  {{"song.mml", "#SONG One\nA c d e\n#SONG Two\nB [c d]40 L e\n#SONG\nD o0 c\n"}},
                  false},
        // Too large while its repeats are written out, small as loops.
        CheckCase{
            "FitsOnlyWithItsRepeatsAsLoops",
            {{"song.mml", repeatedLines("@g2 l16 o4 c e g > c < g e c e g a b > c d e < b a")}},
            false},
        CheckCase{"TooMuchData", {{"song.mml", unrepeatedLines()}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every song of the examples and of the messages' golden cases, their
// includes and samples beside them.
TEST(CheckOnlySongsTest, ExamplesAndGoldenCasesReportAsAFullCompile) {
  for (const char* folder : {TAMBREL_EXAMPLES_DIR, TAMBREL_GOLDEN_DIR}) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() != ".mml") continue;
      SCOPED_TRACE(entry.path().string());
      expectSameReport(compileBothWays(entry.path()));
    }
  }
}

}  // namespace
}  // namespace tambrel::mml::testing
