#include "tambrel/mml/event_map.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "json_value.hpp"
#include "listening_fixture.hpp"
#include "tambrel/testing/listening.hpp"

namespace tambrel::mml::testing {
namespace {

using tambrel::testing::kPlayPeriodSeconds;
using tambrel::testing::soundingSegments;

// Notes, rests, a tie, slurs, a repeat and a loop on each of two channels: A
// at tempo 150 (12 frames an eighth), B at 140 (90/7 frames an eighth), so
// that B's onsets fall between frames and its loop's passes are 52 or 51
// frames long.
constexpr const char* kSong =
    "#TITLE Map\n"
    "A t150 l8 o4 q6 c d r e4^8 [f g]2 a4 & b4 L > c4 r8 c8\n"
    "B t140 l8 o3 q6 e4 r [g]3 a&a4 b2 L c4. d8\n";

struct ExpectedEvent {
  Channel channel;
  bool rest;
  int column;
  int characters;
  std::int64_t startFrame;
  std::int64_t frames;
  bool attack;  // heard as a new onset: a note not slurred into
};

constexpr Channel A = Channel::A, B = Channel::B;

// By hand from the timing rules: an event starts on the frame nearest its
// exact time.
const std::vector<ExpectedEvent> kEvents = {
    {A, false, 17, 1, 0, 12, true},     // c
    {A, false, 19, 1, 12, 12, true},    // d
    {A, true, 21, 1, 24, 12, false},    // r
    {A, false, 23, 2, 36, 36, true},    // e4^8: the tie lengthens it
    {A, false, 29, 1, 72, 12, true},    // f, first pass of the repeat
    {A, false, 31, 1, 84, 12, true},    // g
    {A, false, 29, 1, 96, 12, true},    // f, second pass: the same place
    {A, false, 31, 1, 108, 12, true},   // g
    {A, false, 35, 2, 120, 24, true},   // a4 &
    {A, false, 40, 2, 144, 24, false},  // b4, slurred from a
    {A, false, 47, 2, 168, 24, true},   // c4, the loop's first event
    {A, true, 50, 2, 192, 12, false},   // r8
    {A, false, 53, 2, 204, 12, true},   // c8, to the pass's end at 216
    {B, false, 17, 2, 0, 26, true},     // e4: 180/7 frames
    {B, true, 20, 1, 26, 13, false},    // r: to 270/7
    {B, false, 23, 1, 39, 12, true},    // g, three times from one place
    {B, false, 23, 1, 51, 13, true},    //
    {B, false, 23, 1, 64, 13, true},    //
    {B, false, 27, 1, 77, 39, true},    // a&a4: a slur on one pitch is a tie
    {B, false, 32, 2, 116, 51, true},   // b2, to 1170/7
    {B, false, 37, 3, 167, 39, true},   // c4., the loop's first event
    {B, false, 41, 2, 206, 13, true},   // d8, to round(1530/7) = 219
};

class EventMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    result_ = compileText(kSong);
    ASSERT_FALSE(result_.hasErrors) << result_.formattedDiagnostics();
    map_ = eventMap(result_);
  }
  CompileResult result_;
  EventMap map_;
};

TEST_F(EventMapTest, GivesEveryEventItsSourcePlaceAndFrames) {
  ASSERT_EQ(map_.files, std::vector<std::string>{"song.mml"});
  ASSERT_EQ(map_.events.size(), kEvents.size());
  for (std::size_t i = 0; i < kEvents.size(); ++i) {
    const MappedEvent& event = map_.events[i];
    const ExpectedEvent& expected = kEvents[i];
    EXPECT_EQ(event.channel, expected.channel) << "event " << i;
    EXPECT_EQ(event.rest, expected.rest) << "event " << i;
    EXPECT_EQ(event.file, 0u) << "event " << i;
    EXPECT_EQ(event.line, expected.channel == A ? 2 : 3) << "event " << i;
    EXPECT_EQ(event.column, expected.column) << "event " << i;
    EXPECT_EQ(event.characters, expected.characters) << "event " << i;
    EXPECT_EQ(event.startFrame, expected.startFrame) << "event " << i;
    EXPECT_EQ(event.frames, expected.frames) << "event " << i;
  }
  ASSERT_TRUE(map_.loops[0].has_value());
  EXPECT_EQ(map_.loops[0]->startFrame, 168);
  EXPECT_EQ(map_.loops[0]->length.num, 48u);
  EXPECT_EQ(map_.loops[0]->length.den, 1u);
  ASSERT_TRUE(map_.loops[1].has_value());
  EXPECT_EQ(map_.loops[1]->startFrame, 167);
  EXPECT_EQ(map_.loops[1]->start.num, 1170u);
  EXPECT_EQ(map_.loops[1]->start.den, 7u);
  EXPECT_EQ(map_.loops[1]->length.num, 360u);
  EXPECT_EQ(map_.loops[1]->length.den, 7u);
  for (std::size_t channel = 2; channel < kChannelCount; ++channel) {
    EXPECT_FALSE(map_.loops[channel].has_value()) << channel;
  }
  // round(1170/7 + k x 360/7): passes of 52, 51, 51 and 52 frames.
  const std::vector<std::int64_t> passStarts{167, 219, 270, 321, 373};
  for (std::size_t pass = 0; pass < passStarts.size(); ++pass) {
    EXPECT_EQ(passStartFrame(*map_.loops[1], static_cast<std::int64_t>(pass)), passStarts[pass]);
  }
}

TEST_F(EventMapTest, AgreesWithTheFramesTheCompilerPlaces) {
  std::size_t index = 0;
  for (Channel channel : kAllChannels) {
    const driver::Track& track = result_.song.tracks[static_cast<std::size_t>(channel)];
    std::int64_t frame = 0;
    for (const driver::Event& played : track.events) {
      ASSERT_LT(index, map_.events.size());
      EXPECT_EQ(map_.events[index].channel, channel);
      EXPECT_EQ(map_.events[index].startFrame, frame) << "event " << index;
      EXPECT_EQ(map_.events[index].frames, played.frames) << "event " << index;
      frame += played.frames;
      ++index;
    }
  }
  EXPECT_EQ(index, map_.events.size());
}

TEST_F(EventMapTest, TheNsfSaysToPlayUntilEachLoopHasPlayedTwice) {
  const std::vector<std::uint8_t>& nsf = result_.nsf;
  ASSERT_GT(nsf.size(), 128u + 32u);
  EXPECT_EQ(nsf[0x05], 2);
  const std::int64_t frames =
      std::max(passStartFrame(*map_.loops[0], 2), passStartFrame(*map_.loops[1], 2));
  EXPECT_EQ(frames, 270);
  const std::size_t time = nsf.size() - 32;
  EXPECT_EQ(
      std::string(nsf.begin() + std::ptrdiff_t(time) + 4, nsf.begin() + std::ptrdiff_t(time) + 8),
      "time");
  const std::uint32_t milliseconds = nsf[time + 8] | nsf[time + 9] << 8 | nsf[time + 10] << 16 |
                                     std::uint32_t(nsf[time + 11]) << 24;
  EXPECT_EQ(milliseconds, 4493u) << "270 frames of 16639 us";
}

// The exact times of the loops' attacks from their loop's start, by event:
// A's c4 and c8, B's c4. and d8.
const std::map<std::size_t, Rational> kOffsetsInLoop = {
    {10, Rational(0)}, {12, Rational(36)}, {20, Rational(0)}, {21, Rational(270, 7)}};

// The onsets a listener should hear on a channel in its first `frames`: the
// map's attacks, then those of the loop's passes, each on the frame nearest
// its exact time, round(start + pass x length + offset).
std::vector<std::int64_t> expectedOnsets(const EventMap& map, Channel channel,
                                         std::int64_t frames) {
  std::vector<std::int64_t> onsets;
  const std::optional<ChannelLoop>& loop = map.loops[static_cast<std::size_t>(channel)];
  for (std::int64_t pass = 0;; ++pass) {
    for (std::size_t i = 0; i < kEvents.size(); ++i) {
      const MappedEvent& event = map.events[i];
      if (event.channel != channel || !kEvents[i].attack) continue;
      if (pass > 0 && event.startFrame < loop->startFrame) continue;
      std::int64_t onset = event.startFrame;
      if (pass > 0) {
        const Rational start(static_cast<std::int64_t>(loop->start.num),
                             static_cast<std::int64_t>(loop->start.den));
        const Rational length(static_cast<std::int64_t>(loop->length.num),
                              static_cast<std::int64_t>(loop->length.den));
        onset = (start + Rational(pass) * length + kOffsetsInLoop.at(i)).roundNearest();
      }
      if (onset >= frames) return onsets;
      onsets.push_back(onset);
    }
    if (!loop) return onsets;
  }
}

struct HeardCase {
  Channel channel;
  NesVoice voice;
};

class EventMapHeardTest : public EventMapTest, public ::testing::WithParamInterface<HeardCase> {};

TEST_P(EventMapHeardTest, LibgmeSoundsEachNoteOnTheFrameTheMapGives) {
  // Four passes of each loop, and a few frames to spare at the end.
  constexpr std::int64_t kFrames = 360;
  const Recording recording = tambrel::testing::listen(
      result_.nsf, GetParam().voice, static_cast<double>(kFrames + 10) * kPlayPeriodSeconds);
  EXPECT_EQ(recording.warning, "");
  const std::vector<Segment> heard = soundingSegments(recording);
  const std::vector<std::int64_t> expected = expectedOnsets(map_, GetParam().channel, kFrames);
  ASSERT_EQ(heard.size(), expected.size() + 1) << "and the note starting at frame 360";
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const double frame = (heard[i].onset - heard[0].onset) / kPlayPeriodSeconds;
    EXPECT_NEAR(frame, static_cast<double>(expected[i]), 0.25) << "onset " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Channels, EventMapHeardTest,
                         ::testing::Values(HeardCase{A, NesVoice::Pulse1},
                                           HeardCase{B, NesVoice::Pulse2}),
                         [](const auto& info) {
                           return std::string(1, channelLetter(info.param.channel));
                         });

}  // namespace
}  // namespace tambrel::mml::testing
