/*
 * Plays a song that uses all five voices and renders it once per voice, to show that they stay
 * independent. Note count and onset are checked for each voice, pitch only for the pulses and the
 * triangle.
 */
#include <gtest/gtest.h>

#include "song_fixture.hpp"

namespace tambrel::driver::testing {
namespace {

using tambrel::testing::pitchHz;
using tambrel::testing::soundingSegments;

// Every voice plays one note of its own at its own time; heard alone, each
// voice holds exactly its note, so no voice writes another's registers.
Song allVoices() {
  Song song;
  for (std::size_t v = 0; v < kVoiceCount; ++v) {
    // The notes start at frames 10, 30, 50, 70 and 90 and last 12, so 8 silent frames lie between
    // them and another voice's note would show as a second segment or a wrong onset.
    const auto start = static_cast<std::uint32_t>(10 + 20 * v);
    song.tracks[v].events = {rest(start), note(v == 3 ? 5 : 200 + 50 * std::uint16_t(v), 12)};
  }
  song.tracks[4].events[1].pitch = 0;  // DPCM: sample 0
  // 401 bytes is 16 x 25 + 1, a length the NES can express for a DPCM sample.
  song.samples[0] = Sample{std::vector<std::uint8_t>(401, 0x0F), 15};
  return song;
}

class VoicesTest : public ::testing::TestWithParam<Voice> {};

TEST_P(VoicesTest, EachVoiceSoundsOnlyItsOwnNote) {
  const Voice voice = GetParam();
  const auto v = static_cast<std::size_t>(voice);
  const auto recording = hear(allVoices(), voice, 2.0);
  EXPECT_EQ(recording.warning, "");
  const auto segments = soundingSegments(recording);
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_NEAR(segments[0].onset / kFrame, 10.0 + 20.0 * double(v), 0.25);
  if (voice == Voice::Pulse1 || voice == Voice::Pulse2) {
    EXPECT_NEAR(pitchHz(recording, segments[0], 0.03), pulseHz(200 + 50 * unsigned(v)), 2.0);
  } else if (voice == Voice::Triangle) {
    EXPECT_NEAR(pitchHz(recording, segments[0], 0.03), triangleHz(300), 1.0);
  }
}

std::string voiceName(const ::testing::TestParamInfo<Voice>& info) {
  // Indexed by the enum's value, so the order must follow Voice.
  static const char* const kNames[] = {"Pulse1", "Pulse2", "Triangle", "Noise", "Dpcm"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Voices, VoicesTest,
                         ::testing::Values(Voice::Pulse1, Voice::Pulse2, Voice::Triangle,
                                           Voice::Noise, Voice::Dpcm),
                         voiceName);

}  // namespace
}  // namespace tambrel::driver::testing
