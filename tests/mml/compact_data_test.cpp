// Repeats cost little room: the driver plays a repeat's passes as a loop,
// and every note of them still starts on its frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "listening_fixture.hpp"
#include "tambrel/driver/driver_image.hpp"
#include "tambrel/mml/event_map.hpp"

namespace tambrel::mml::testing {
namespace {

// The song's bytes past the driver: NSF2's program length, less the driver.
std::size_t songBytes(const std::vector<std::uint8_t>& nsf) {
  const std::size_t program = nsf.at(0x7D) | nsf.at(0x7E) << 8 | nsf.at(0x7F) << 16;
  return program - driver::driverImage().bytes.size();
}

// A minuet's two halves on three channels, each half played twice (`twice`
// on), or once: the same song without its repeats.
std::string minuet(const std::string& open, const std::string& close) {
  const std::string halves[3][2] = {
      {"d4 g8 a b > c < d4 g g e4 > c8 d e f+ g4 < g g > c4 d8 c < b a b4 > c8 < b a g "
       "f+4 g8 a b g a2.",
       "b4 g8 a b g a4 d8 e f+ d g4 e8 f+ g d c+4 < b8 > c+ < a4 a8 b > c+ d e f+ g4 f+ e "
       "f+4 < a > c+ d2."},
      {"b2. > c2. < b2. > c2. e2. d2. c2 < b4 > c2. <", "d2. c2. < b2. a2. > c+2. e2. d2 c+4 d2."},
      {"g2 a4 b2 g4 > c2. < b2. a2. g2. d2 b4 d2.", "g2. f+2. e2. a2. g2. f+4 e d c+2 < a4 > d2."}};
  std::string song = "#TITLE Minuet\n";
  const char* heads[3] = {"A t120 @v0 q6 o4 ", "B t120 @v1 q7 o3 ", "C t120 q6 o2 "};
  for (int channel = 0; channel < 3; ++channel) {
    song += heads[channel] + open + halves[channel][0] + close + " " + open + halves[channel][1] +
            close + "\n";
  }
  return "@v0 = { 12 11 10 9 8 | 8 }\n@v1 = { 9 8 | 7 }\n" + song;
}

TEST(CompactDataTest, SongWithItsRepeatsIsAtMostATenthLargerThanWithout) {
  const CompileResult repeated = compileText(minuet("[", "]2"));
  const CompileResult once = compileText(minuet("", ""));
  ASSERT_FALSE(repeated.hasErrors) << repeated.formattedDiagnostics();
  ASSERT_FALSE(once.hasErrors) << once.formattedDiagnostics();
  EXPECT_LE(double(songBytes(repeated.nsf)), 1.10 * double(songBytes(once.nsf)))
      << songBytes(repeated.nsf) << " bytes with the repeats, " << songBytes(once.nsf)
      << " without";

  // Each half's second pass plays where the event map puts it, on its frame.
  const EventMap map = eventMap(repeated);
  std::vector<std::int64_t> starts;
  for (const MappedEvent& event : map.events) {
    if (event.channel == Channel::A && !event.rest) starts.push_back(event.startFrame);
  }
  const Recording recording =
      tambrel::testing::listen(repeated.nsf, NesVoice::Pulse1, double(starts.back() + 60) * kFrame);
  EXPECT_EQ(recording.warning, "");
  const std::vector<double> onsets = onsetFrames(soundingSegments(recording));
  ASSERT_EQ(onsets.size(), starts.size());
  for (std::size_t i = 0; i < starts.size(); ++i) {
    EXPECT_NEAR(onsets[i], double(starts[i] - starts[0]), 0.45) << "note " << i;
  }
}

}  // namespace
}  // namespace tambrel::mml::testing
