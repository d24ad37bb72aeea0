#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "song_fixture.hpp"

namespace tambrel::driver::testing {
namespace {

using tambrel::testing::Segment;
using tambrel::testing::soundingSegments;

constexpr std::uint16_t kHighNote =
    100;  // about 1.1 kHz: its first edge comes soon after the onset

Event gated(std::uint32_t frames) {
  Event event = note(kHighNote, frames);
  event.gateFrames = frames - 2;  // two frames of silence part the notes
  return event;
}

// Onsets heard, in frames after the first one.
std::vector<double> onsetFrames(const std::vector<Segment>& segments) {
  std::vector<double> frames;
  for (const Segment& segment : segments) {
    frames.push_back((segment.onset - segments.front().onset) / kFrame);
  }
  return frames;
}

TEST(TimingTest, NotesStartOnTheirEventsFrames) {
  // Lengths around the byte-code's forms: 1 to 28, a byte, two bytes whose low
  // byte is 0 or 1.
  const std::vector<std::uint32_t> lengths{7, 30, 3, 255, 256, 29, 28, 4, 600, 5, 512, 513};
  std::vector<Event> events;
  for (std::uint32_t length : lengths) {
    events.push_back(gated(length));
    events.push_back(rest(1));
  }
  const auto recording = hear(songOf(Voice::Pulse1, events), Voice::Pulse1, 40);
  EXPECT_EQ(recording.warning, "");
  const auto heard = onsetFrames(soundingSegments(recording));
  ASSERT_EQ(heard.size(), lengths.size());
  std::uint32_t expected = 0;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    EXPECT_NEAR(heard[i], expected, 0.25) << "note " << i;
    expected += lengths[i] + 1;
  }
}

// A loop whose pass is not a whole number of frames: pass k must start at
// round(start + k * pass) every time, never drifting.
struct LoopCase {
  const char* name;
  Voice voice;
  std::uint64_t startNum, startDen;  // exact start of the loop, in frames
  std::uint64_t passNum, passDen;    // exact pass length, in frames
  std::uint32_t firstNoteFrames;     // the body is two notes; the second takes the rest
  int passes;
};

void PrintTo(const LoopCase& c, std::ostream* out) { *out << c.name; }

class LoopTimingTest : public ::testing::TestWithParam<LoopCase> {};

std::int64_t roundedFrame(std::uint64_t num, std::uint64_t den) {
  return static_cast<std::int64_t>((2 * num + den) / (2 * den));  // round half up
}

TEST_P(LoopTimingTest, PassesStartWhereTheExactTimesPutThem) {
  const LoopCase& c = GetParam();
  const std::int64_t loopFrame = roundedFrame(c.startNum, c.startDen);
  const std::uint64_t den = c.startDen * c.passDen;
  const auto passStart = [&](int k) {
    return roundedFrame(c.startNum * c.passDen + std::uint64_t(k) * c.passNum * c.startDen, den);
  };
  const auto bodyFrames = static_cast<std::uint32_t>(passStart(1) - loopFrame);

  Song song;
  Track& track = song.tracks[static_cast<std::size_t>(c.voice)];
  if (loopFrame > 0) track.events.push_back(gated(static_cast<std::uint32_t>(loopFrame)));
  const std::size_t intro = track.events.size();
  track.events.push_back(gated(c.firstNoteFrames));
  track.events.push_back(gated(bodyFrames - c.firstNoteFrames));
  track.loop = Loop{intro, {c.startNum, c.startDen}, {c.passNum, c.passDen}, {}};

  const double seconds = (passStart(c.passes) + 10) * kFrame + 0.1;
  const auto recording = hear(song, c.voice, seconds);
  EXPECT_EQ(recording.warning, "");
  const auto heard = onsetFrames(soundingSegments(recording));
  const std::size_t passes = static_cast<std::size_t>(c.passes);
  ASSERT_GE(heard.size(), intro + 2 * (passes + 1));
  for (std::size_t k = 0; k <= passes; ++k) {
    const double start = static_cast<double>(passStart(int(k)));
    EXPECT_NEAR(heard[intro + 2 * k], start, 0.25) << "pass " << k;
    EXPECT_NEAR(heard[intro + 2 * k + 1], start + c.firstNoteFrames, 1.0) << "pass " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Loops, LoopTimingTest,
    ::testing::Values(
        LoopCase{"PassOfTenAndThreeSevenths", Voice::Pulse1, 13, 2, 73, 7, 5, 200},
        LoopCase{"PassJustUnderAWholeFrameCount", Voice::Pulse2, 7, 1, 2999, 300, 4, 200},
        LoopCase{"FirstPassRoundedUpLaterOnesShorter", Voice::Pulse1, 0, 1, 48, 5, 6, 150},
        LoopCase{"WholeFramePass", Voice::Pulse1, 5, 1, 12, 1, 6, 50},
        LoopCase{"DenominatorPastSixteenBits", Voice::Pulse1, 1, 3, 1234567, 100003, 5, 120},
        LoopCase{"TriangleLoop", Voice::Triangle, 3, 1, 97, 9, 4, 100},
        LoopCase{"NoiseLoop", Voice::Noise, 3, 2, 61, 5, 3, 100}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tambrel::driver::testing
