// The map of a song's notes as the program uses it: the time of a place in
// the text, the notes sounding at a time, and the NSF a compile wrote.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "playback/CompiledImage.hpp"
#include "playback/SongMap.hpp"
#include "tambrel/testing/temporary_folder.hpp"

namespace tambrel::playback {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// At t120 a quarter note lasts 0.5 s: 30.05 frames of 16639 us, so each note
// starts on the frame the timing rules round to.
constexpr double kFrameMs = 16.639;

milliseconds framesToMs(double frames) {
  return milliseconds(static_cast<long long>(std::llround(frames * kFrameMs)));
}

QString written(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
  return QString::fromStdString(file.string());
}

class SongMapTest : public ::testing::Test {
 protected:
  SongMap mapOf(const std::string& mml) {
    std::optional<SongMap> map = SongMap::ofSourceFile(written(folder_ / "song.mml", mml), {});
    EXPECT_TRUE(map) << "the song does not compile";
    return *map;
  }
  tambrel::testing::TemporaryFolder folder_;
};

struct PlaceCase {
  const char* name;
  int line, column;
  std::optional<double> frame;  // where the first event at or after the place starts
};

class TimeAtTest : public SongMapTest, public ::testing::WithParamInterface<PlaceCase> {};

// Line 2 is channel A's: c at column 3, d at 5, e at 7; line 3 is channel
// B's, which rests a half note and then plays a repeat twice.
const char* const kTwoVoices =
    "AB t120 l4\n"
    "A c d e\n"
    "B r2 [g]2\n";

TEST_P(TimeAtTest, APlaceAnswersTheFirstNoteAtOrAfterIt) {
  const std::optional<milliseconds> at =
      mapOf(kTwoVoices).timeAt(GetParam().line, GetParam().column);
  if (!GetParam().frame) {
    EXPECT_FALSE(at);
    return;
  }
  ASSERT_TRUE(at);
  EXPECT_NEAR(static_cast<double>(at->count()), framesToMs(*GetParam().frame).count(), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Places, TimeAtTest,
                         ::testing::Values(PlaceCase{"BeforeTheFirstNote", 1, 1, 0},
                                           PlaceCase{"OnTheFirstNote", 2, 3, 0},
                                           PlaceCase{"JustAfterTheFirstNote", 2, 4, 30},
                                           PlaceCase{"OnTheThirdNote", 2, 7, 60},
                                           PlaceCase{"ARepeatedNoteAnswersItsFirstTime", 3, 7, 60},
                                           PlaceCase{"AfterTheLastNote", 3, 11, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SongMapTest, TheNotesSoundingAtATimeAreEachChannelsWithoutRests) {
  const SongMap map = mapOf(kTwoVoices);
  EXPECT_EQ(map.notesAt(framesToMs(10)), (std::vector<SourceSpan>{{2, 3, 1}}))
      << "B rests while A plays its first note";
  EXPECT_EQ(map.notesAt(framesToMs(65)), (std::vector<SourceSpan>{{2, 7, 1}, {3, 7, 1}}));
  EXPECT_EQ(map.notesAt(framesToMs(100)), (std::vector<SourceSpan>{{3, 7, 1}}))
      << "the repeat's second pass is the same place";
  EXPECT_TRUE(map.notesAt(framesToMs(200)).empty()) << "the song has ended";
  EXPECT_FALSE(map.loops());
  EXPECT_NEAR(static_cast<double>(map.length().count()), framesToMs(120).count(), 1.0);
  EXPECT_EQ(map.end(), map.length());
}

TEST_F(SongMapTest, ALoopingSongLightsItsLoopAgainOnEveryPass) {
  const SongMap map = mapOf("A t120 l4 c L d e\n");
  EXPECT_TRUE(map.loops());
  EXPECT_FALSE(map.end()) << "a looping song plays on";
  EXPECT_NEAR(static_cast<double>(map.length().count()), framesToMs(90).count(), 1.0);
  // The loop of d and e is 60 frames: frame 95 is d again, 125 is e again.
  EXPECT_EQ(map.notesAt(framesToMs(95)), (std::vector<SourceSpan>{{1, 15, 1}}));
  EXPECT_EQ(map.notesAt(framesToMs(125)), (std::vector<SourceSpan>{{1, 17, 1}}));
  EXPECT_EQ(map.notesAt(framesToMs(60 * 100 + 35)), (std::vector<SourceSpan>{{1, 15, 1}}));
}

TEST_F(SongMapTest, APalSongsTimesAreCountedInPalFrames) {
  // A quarter at t120 is 25.0035 frames of 19997 us: the notes start at
  // 0, 0.5 and 1 s, as on NTSC, and the song lasts 1.5 s.
  const SongMap map = mapOf("#REGION PAL\nA t120 l4 c d e\n");
  EXPECT_NEAR(static_cast<double>(map.length().count()), 1500.0, 20.0);
  EXPECT_EQ(map.notesAt(milliseconds(490)), (std::vector<SourceSpan>{{2, 11, 1}}));
  EXPECT_EQ(map.notesAt(milliseconds(510)), (std::vector<SourceSpan>{{2, 13, 1}}));
  const std::optional<milliseconds> e = map.timeAt(2, 15);
  ASSERT_TRUE(e);
  EXPECT_NEAR(static_cast<double>(e->count()), 1000.0, 20.0);
}

TEST_F(SongMapTest, ASongWithAnErrorHasNoMap) {
  EXPECT_FALSE(SongMap::ofSourceFile(written(folder_ / "bad.mml", "A c%\n"), {}));
  EXPECT_FALSE(SongMap::ofSourceFile(QString::fromStdString((folder_ / "none.mml").string()), {}));
}

TEST_F(SongMapTest, OnlyAnImageWrittenSinceItWasAskedForCounts) {
  const QString source = written(folder_ / "my.song.mml", "A c\n");
  const std::filesystem::path nsf = folder_ / "my.song.nsf";
  const CompiledImage none(source);
  EXPECT_EQ(none.path().toStdString(), nsf.string());
  EXPECT_FALSE(none.writtenImage()) << "nothing was written";

  written(nsf, "an older image");
  const CompiledImage before(source);
  EXPECT_FALSE(before.writtenImage()) << "an image from an earlier compile is not this one's";
  // Written anew as the compiler writes it: a new file renamed into place.
  written(folder_ / "new.nsf", "NESM new");
  std::filesystem::rename(folder_ / "new.nsf", nsf);
  const std::optional<std::vector<std::uint8_t>> image = before.writtenImage();
  ASSERT_TRUE(image);
  EXPECT_EQ(std::string(image->begin(), image->end()), "NESM new");
}

}  // namespace
}  // namespace tambrel::playback
