// `#SONG`: several songs in one NSF, each with every definition above it,
// listed and played by libgme one track each.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <ostream>
#include <regex>
#include <string>

#include "mml_fixture.hpp"
#include "tambrel/mml/event_map.hpp"
#include "tambrel/mml/event_map_json.hpp"
#include "tambrel/testing/gliding_notes.hpp"
#include "tambrel/testing/listening.hpp"
#include "tambrel/testing/nsf_player.hpp"

namespace tambrel::mml::testing {
namespace {

using tambrel::testing::NesVoice;
using tambrel::testing::NsfPlayer;
using tambrel::testing::Recording;
using tambrel::testing::Segment;

// Shared definitions, then three songs: one that loops, one on two pulses
// at another tempo, one with a sample.
const char* const kShared =
    "#TITLE Night Album\n#COMPOSER Ada\n"
    "@v0 = { 15 12 9 6 }\n$riff = { c8 e g }\n"
    "@DPCM0 = { \"hit.dmc\", 15 }\n";
// The rows of kSongs and kNames match by index. That index is also the track passed to NsfPlayer,
// while mmlc counts the same songs from 1. In the second song l16 makes each $riff an eighth and
// two sixteenths, so A's two riffs last as long as B's c2.
const char* const kSongs[] = {
    "A t120 q6 v12 o4 $riff L a4 > c4 <\n",
    "A t150 q6 o5 l16 $riff $riff\nB t150 o4 c2\n",
    "E o0 c4 r4 c4\nC o3 q6 $riff\n",
};
const char* const kNames[] = {"Opening", "Second Wind", "Closing"};

// The same notes at the same times: init's bank switching takes a few dozen
// cycles more, which moves the waveform's phase but no onset or pitch.
void expectSoundsAlike(const Recording& heard, const Recording& expected) {
  EXPECT_EQ(heard.warning, "");
  const std::vector<Segment> notes = soundingSegments(heard);
  const std::vector<Segment> wanted = soundingSegments(expected);
  // Ends only this helper, not the calling test, and keeps the loop from indexing past the shorter
  // list. A voice with no notes in either recording passes here with two empty lists.
  ASSERT_EQ(notes.size(), wanted.size());
  // The 0.004 s allowed is about a quarter of a 1/60 s frame, so a note that starts a frame early
  // or late fails. Onsets are compared before the length check, so even the shortest notes have
  // theirs tested.
  for (std::size_t i = 0; i < notes.size(); ++i) {
    // On the same frame; the phase can move where the sound is first heard.
    EXPECT_NEAR(notes[i].onset, wanted[i].onset, 0.004) << "note " << i;
    if (notes[i].length() < 0.1) continue;  // too short to measure
    EXPECT_NEAR(pitchHz(heard, notes[i]), pitchHz(expected, wanted[i]), 0.05) << "note " << i;
  }
}

// SetUp writes the album and its sample afresh for each test, so a test may overwrite album.mml,
// as the long song's does, without touching the others.
class AlbumTest : public MmlcInAFolder {
 protected:
  void SetUp() override {
    // A DPCM sample holds 16n + 1 bytes: here n = 16 gives 257. The bits of 0x55 alternate, so the
    // output steps up and down about one level. kShared names this file, so even the songs without
    // channel E need it in the folder.
    writeFile(folder_ / "hit.dmc", std::string(257, '\x55'));
    std::string album = kShared;
    for (int song = 0; song < 3; ++song) {
      album += std::string("#SONG ") + kNames[song] + "\n" + kSongs[song];
    }
    writeFile(folder_ / "album.mml", album);
  }
  // The song as a file of its own.
  std::vector<std::uint8_t> alone(int song) {
    // Without a '#SONG' line the text is a file of one song, with the same definitions above it as
    // in the album. Each call overwrites alone.mml and alone.nsf, so callers keep the returned
    // bytes.
    writeFile(folder_ / "alone.mml", std::string(kShared) + kSongs[song]);
    // EXPECT and not ASSERT: gtest's fatal checks return without a value and so do not compile in
    // a function that returns one.
    EXPECT_EQ(mmlc("alone.mml").status, 0);
    return readBytes(folder_ / "alone.nsf");
  }
};

TEST_F(AlbumTest, SummaryNamesEachSongWithItsLength) {
  const CommandOutput run = mmlc("album.mml");
  ASSERT_EQ(run.status, 0) << run.err;
  // The size is read back from the file, so a change in the size of the driver or data does not
  // break the test; the rest must match exactly. Closing writes E before C, yet its channels are
  // listed as CE.
  EXPECT_EQ(run.out, "album.nsf: " + std::to_string(readFile(folder_ / "album.nsf").size()) +
                         " bytes, 3 songs\n  1 Opening: channels A, 0:02\n"
                         "  2 Second Wind: channels AB, 0:01\n  3 Closing: channels CE, 0:02\n");
  const std::vector<std::uint8_t> nsf = readBytes(folder_ / "album.nsf");
  EXPECT_EQ(nsf[0x06], 3) << "songs";
  EXPECT_EQ(nsf[0x07], 1) << "the first plays first";
  // A chunk's data follows its four-letter name directly, so the first song's name must come right
  // after 'tlbl'.
  EXPECT_NE(readFile(folder_ / "album.nsf").find(std::string("tlbl") + "Opening"),
            std::string::npos)
      << "NSF2's names";
}

TEST_F(AlbumTest, LibgmeListsEveryTrackAndEachSoundsAsItsOwnSong) {
  ASSERT_EQ(mmlc("album.mml").status, 0);
  ASSERT_EQ(mmlc("-o album.nsfe album.mml").status, 0);
  const std::vector<std::uint8_t> nsf = readBytes(folder_ / "album.nsf");
  const std::vector<std::uint8_t> nsfe = readBytes(folder_ / "album.nsfe");
  EXPECT_EQ(NsfPlayer(nsf).trackCount(), 3);
  EXPECT_EQ(NsfPlayer(nsfe).trackCount(), 3);
  for (int song = 0; song < 3; ++song) {
    SCOPED_TRACE(kNames[song]);
    const std::vector<std::uint8_t> own = alone(song);
    // The NSFe is the one asked for names and lengths; the sound is compared for both formats
    // further down.
    const tambrel::testing::TrackInfo listed = NsfPlayer(nsfe, song).info();
    EXPECT_EQ(listed.song, kNames[song]);
    EXPECT_EQ(listed.title, "Night Album");
    writeFile(folder_ / "alone.mml", std::string(kShared) + kSongs[song]);
    ASSERT_EQ(mmlc("-o alone.nsfe alone.mml").status, 0);
    EXPECT_EQ(listed.lengthMilliseconds,
              NsfPlayer(readBytes(folder_ / "alone.nsfe")).info().lengthMilliseconds);
    // Two files by three voices make six comparisons a song. In 6 s Opening goes round its loop of
    // two quarters, 1 s at t120, several times, so the jump back is compared too.
    for (const auto& file : {nsf, nsfe}) {
      for (NesVoice voice : {NesVoice::Pulse1, NesVoice::Pulse2, NesVoice::Triangle}) {
        expectSoundsAlike(NsfPlayer(file, song).listen(voice, 6.0),
                          NsfPlayer(own).listen(voice, 6.0));
      }
    }
  }
}

// A song too long for the address space, after the three: it switches
// banks in the album as it does alone.
TEST_F(AlbumTest, LongSongSwitchesBanksAndSoundsAsItsOwnSong) {
  // 12000 notes with some 6 bytes of slide each come to about 72,000 bytes, more than the 65,536
  // the CPU can address.
  const std::string longSong =
      "A t150 @g2 l%4 q4 o4 " + tambrel::testing::glidingNotes(12000, 3, 2) + "\n";
  writeFile(folder_ / "album.mml", readFile(folder_ / "album.mml") + "#SONG Long\n" + longSong);
  ASSERT_EQ(mmlc("album.mml").status, 0);
  writeFile(folder_ / "alone.mml", std::string(kShared) + longSong);
  ASSERT_EQ(mmlc("alone.mml").status, 0);
  const std::vector<std::uint8_t> nsf = readBytes(folder_ / "album.nsf");
  EXPECT_EQ(NsfPlayer(nsf).trackCount(), 4);
  EXPECT_GT(nsf.size(), 64u * 1024) << "the long song's banks";
  expectSoundsAlike(NsfPlayer(nsf, 3).listen(NesVoice::Pulse1, 6.0),
                    NsfPlayer(readBytes(folder_ / "alone.nsf")).listen(NesVoice::Pulse1, 6.0));
}

// --song names the song that --map maps: the library's map of that song,
// byte for byte; the first without it.
struct SongMapCase {
  // Becomes part of the gtest test name, so it must be unique in the suite and hold only letters
  // and digits.
  const char* name;
  const char* options;
  const char* mapFile;
  std::size_t song;  // from 0
};

// gtest finds this by the argument's type, so it must stay in the type's namespace; without it a
// failure would print the struct's raw bytes.
void PrintTo(const SongMapCase& row, std::ostream* out) { *out << row.name; }

// AlbumTest already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class AlbumSongMapTest : public AlbumTest, public ::testing::WithParamInterface<SongMapCase> {};

TEST_P(AlbumSongMapTest, MapsTheSongItNames) {
  const SongMapCase& c = GetParam();
  const CommandOutput run = mmlc(std::string(c.options) + " album.mml");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  CompileOptions options;
  // The definitions name hit.dmc without a folder, so the library has to be told where the album
  // lies.
  options.sourceDirectory = folder_.path();
  options.mappedSong = c.song;
  const CompileResult mapped = compileText(readFile(folder_ / "album.mml"), "album.mml", options);
  EXPECT_EQ(readFile(folder_ / c.mapFile), eventMapJson(eventMap(mapped)));
  // Notes of its own stand on its channel lines, below its #SONG and above the next.
  const EventMap map = eventMap(mapped);
  const int start = mapped.songStarts.at(c.song).line;
  const int next = c.song + 1 < mapped.songStarts.size() ? mapped.songStarts[c.song + 1].line
                                                         : std::numeric_limits<int>::max();
  EXPECT_TRUE(std::any_of(map.events.begin(), map.events.end(), [&](const MappedEvent& event) {
    return event.file == 0 && event.line > start && event.line < next;
  }));
}

// The rows also cover both ways to give the number, '--song=2' and '--song 3', and both the
// default map name and a given one.
INSTANTIATE_TEST_SUITE_P(
    Options, AlbumSongMapTest,
    ::testing::Values(SongMapCase{"TheFirstWithoutIt", "--map", "album.map.json", 0},
                      SongMapCase{"TheSecond", "--map --song=2", "album.map.json", 1},
                      SongMapCase{"TheLastWithItsValueApart", "--song 3 --map=last.json",
                                  "last.json", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A song number the file does not hold, or that is none, writes no file.
struct SongOptionProblem {
  const char* name;
  const char* arguments;
  const char* err;
};

void PrintTo(const SongOptionProblem& row, std::ostream* out) { *out << row.name; }

class AlbumSongOptionProblemTest : public AlbumTest,
                                   public ::testing::WithParamInterface<SongOptionProblem> {};

TEST_P(AlbumSongOptionProblemTest, IsAnErrorThatWritesNothing) {
  writeFile(folder_ / "one.mml", std::string(kShared) + kSongs[0]);
  const CommandOutput run = mmlc(GetParam().arguments);
  // Status 2 is for a wrong command line; errors in the song itself give 1.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  // Only the beginning is compared, so the usage text may follow. Output shorter than the expected
  // text still fails, as substr then returns just what there is.
  EXPECT_EQ(run.err.substr(0, std::string(GetParam().err).size()), GetParam().err) << run.err;
  for (const char* file : {"album.nsf", "album.map.json", "one.nsf", "one.map.json"}) {
    EXPECT_FALSE(std::filesystem::exists(folder_ / file)) << file;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlbumSongOptionProblemTest,
    ::testing::Values(
        SongOptionProblem{"PastTheAlbum", "--map --song=4 album.mml",
                          "mmlc: album.mml: there is no song 4; the file has 3 songs\n"},
        SongOptionProblem{"PastAFileOfOneSong", "--song=2 --map one.mml",
                          "mmlc: one.mml: there is no song 2; the file has 1 song\n"},
        SongOptionProblem{"Nought", "--map --song=0 album.mml",
                          "mmlc: '--song' is a song's number, from 1\nusage: "},
        SongOptionProblem{"NotANumber", "--map --song two album.mml",
                          "mmlc: '--song' is a song's number, from 1\n"},
        SongOptionProblem{"WithoutAValue", "--map album.mml --song",
                          "mmlc: '--song' needs a value\n"},
        SongOptionProblem{"WithoutAMapOrAWav", "--song=2 album.mml",
                          "mmlc: '--song' goes with '--map' or '--wav': the NSF holds every "
                          "song\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct AlbumProblem {
  const char* name;
  const char* mml;
  const char* err;
};

class AlbumProblemTest : public ::testing::TestWithParam<AlbumProblem> {};

TEST_P(AlbumProblemTest, Reports) {
  const CompileResult result = compileText(GetParam().mml, "album.mml");
  EXPECT_TRUE(result.hasErrors);
  // The whole text is compared, so a second message would fail too. In the second case that shows
  // that song Two, below the definition, may use @v1.
  EXPECT_EQ(result.formattedDiagnostics(), GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlbumProblemTest,
    ::testing::Values(
        AlbumProblem{"ChannelLineBeforeTheFirstSong", "A c\n#SONG One\nA d\n",
                     "album.mml:1:1: error: a channel line before the first '#SONG' belongs to "
                     "no song\nA c\n^\n"},
        AlbumProblem{"DefinitionBelowASongIsNotItsOwn",
                     "#SONG One\nA @v1 c\n#SONG Two\n@v1 = { 9 }\nA @v1 c\n",
                     "album.mml:2:3: error: volume envelope 1 is not defined\nA @v1 c\n  ^\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Songs that pass the 256 banks together: the excess, and the song that
// takes the most of them.
TEST(AlbumLimitTest, TooMuchForTheBanksNamesTheExcessAndTheLargestSong) {
  const auto longSong = [](std::size_t notes) {
    return "A @g2 l%4 q4 o4 " + tambrel::testing::glidingNotes(notes, 3, 2) + "\n";
  };
  std::string album;
  for (int song = 1; song <= 12; ++song) {
    // Eleven songs of 12,000 notes and one of 30,000 make 162,000 notes; 256 banks of 4096 bytes
    // are full at about 6.5 bytes a note. Only song 3 has a name, which the message must quote.
    album += song == 3 ? "#SONG Epic\n" + longSong(30000) : "#SONG\n" + longSong(12000);
  }
  const CompileResult result = compileText(album, "album.mml");
  ASSERT_EQ(result.diagnostics.size(), 1u) << result.formattedDiagnostics();
  // The byte counts depend on how the driver stores notes, so any number without a leading zero
  // will do, which also rules out an excess of 0.
  EXPECT_TRUE(std::regex_match(result.diagnostics[0].message,
                               std::regex("too much data: the songs are [1-9][0-9]* bytes too "
                                          "large to fit; the largest is song 3 'Epic', "
                                          "[1-9][0-9]* bytes")))
      << result.diagnostics[0].message;
  EXPECT_TRUE(result.nsf.empty());
}

TEST(AlbumLimitTest, TwoHundredFiftyFiveSongsAndNoMore) {
  std::string album;
  for (int song = 1; song <= 255; ++song) album += "#SONG\nA c64\n";
  const CompileResult full = compileText(album, "album.mml");
  EXPECT_FALSE(full.hasErrors) << full.formattedDiagnostics();
  // The header's song count is one byte, so 255 is the most it can hold.
  EXPECT_EQ(full.nsf.at(0x06), 255);
  const CompileResult over = compileText(album + "#SONG One too many\nA c64\n", "album.mml");
  ASSERT_EQ(over.diagnostics.size(), 1u);
  EXPECT_EQ(over.diagnostics[0].message, "an NSF holds at most 255 songs");
  EXPECT_EQ(over.diagnostics[0].location.line, 511);
}

}  // namespace
}  // namespace tambrel::mml::testing
