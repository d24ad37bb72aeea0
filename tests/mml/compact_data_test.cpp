// Repeats and phrases cost little room: the driver plays a repeat's passes
// as a loop and calls a phrase's notes kept once, and every note of them
// still starts on its frame.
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

// A minuet's two halves of each of three channels.
const std::string kHalves[3][2] = {
    {"d4 g8 a b > c < d4 g g e4 > c8 d e f+ g4 < g g > c4 d8 c < b a b4 > c8 < b a g "
     "f+4 g8 a b g a2.",
     "b4 g8 a b g a4 d8 e f+ d g4 e8 f+ g d c+4 < b8 > c+ < a4 a8 b > c+ d e f+ g4 f+ e "
     "f+4 < a > c+ d2."},
    {"b2. > c2. < b2. > c2. e2. d2. c2 < b4 > c2. <", "d2. c2. < b2. a2. > c+2. e2. d2 c+4 d2."},
    {"g2 a4 b2 g4 > c2. < b2. a2. g2. d2 b4 d2.", "g2. f+2. e2. a2. g2. f+4 e d c+2 < a4 > d2."}};
const char* const kHeads[3] = {"A t120 @v0 q6 o4 ", "B t120 @v1 q7 o3 ", "C t120 q6 o2 "};
const std::string kEnvelopes = "@v0 = { 12 11 10 9 8 | 8 }\n@v1 = { 9 8 | 7 }\n";

// The minuet, each half between `open` and `close` (a repeat, or nothing).
std::string minuet(const std::string& open, const std::string& close) {
  std::string song = "#TITLE Minuet\n";
  for (int channel = 0; channel < 3; ++channel) {
    song += kHeads[channel] + open + kHalves[channel][0] + close + " " + open +
            kHalves[channel][1] + close + "\n";
  }
  return kEnvelopes + song;
}

// The minuet's halves as phrases, each channel playing them in `order`
// (0: the first half, 1: the second).
std::string phrasedMinuet(const std::vector<int>& order) {
  std::string song = kEnvelopes + "#TITLE Minuet\n";
  for (int channel = 0; channel < 3; ++channel) {
    for (int half = 0; half < 2; ++half) {
      song += "$h" + std::to_string(channel) + std::to_string(half) + " = { " +
              kHalves[channel][half] + " }\n";
    }
  }
  for (int channel = 0; channel < 3; ++channel) {
    song += kHeads[channel];
    for (const int half : order) song += " $h" + std::to_string(channel) + std::to_string(half);
    song += "\n";
  }
  return song;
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

// The first half comes back after the second on every channel: kept once,
// and called.
TEST(CompactDataTest, SongWithAPhraseInTwoPlacesIsAtMostATenthLargerThanWithItOnce) {
  const CompileResult rondo = compileText(phrasedMinuet({0, 1, 0}));
  const CompileResult once = compileText(phrasedMinuet({0, 1}));
  ASSERT_FALSE(rondo.hasErrors) << rondo.formattedDiagnostics();
  ASSERT_FALSE(once.hasErrors) << once.formattedDiagnostics();
  EXPECT_LE(double(songBytes(rondo.nsf)), 1.10 * double(songBytes(once.nsf)))
      << songBytes(rondo.nsf) << " bytes with the first half twice, " << songBytes(once.nsf)
      << " with each once";
}

}  // namespace
}  // namespace tambrel::mml::testing
