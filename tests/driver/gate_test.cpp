#include <gtest/gtest.h>

#include "song_fixture.hpp"

namespace tambrel::driver::testing {
namespace {

using tambrel::testing::soundingSegments;

Event gatedNote(std::uint16_t pitch, std::uint32_t frames, std::uint32_t gate) {
  Event event = note(pitch, frames);
  event.gateFrames = gate;
  return event;
}

Event withVolume(Event event, std::uint8_t volume) {
  event.volume = volume;
  return event;
}

// Where each voice sounds, in frames from the song's first sound.
struct HeardSpan {
  double onset, end;
};

struct GateCase {
  const char* name;
  Voice voice;
  std::vector<Event> events;
  std::vector<HeardSpan> heard;
};

void PrintTo(const GateCase& c, std::ostream* out) { *out << c.name; }

class GateTest : public ::testing::TestWithParam<GateCase> {};

TEST_P(GateTest, SoundsOnlyWhileNotesAreGatedOpen) {
  const GateCase& c = GetParam();
  const auto recording = hear(songOf(c.voice, c.events), c.voice, 2.5);
  EXPECT_EQ(recording.warning, "");
  const auto segments = soundingSegments(recording);
  ASSERT_EQ(segments.size(), c.heard.size());
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const double origin = segments[0].onset;
    EXPECT_NEAR((segments[i].onset - origin) / kFrame, c.heard[i].onset, 0.25) << "sound " << i;
    EXPECT_NEAR((segments[i].end - origin) / kFrame, c.heard[i].end, 0.5) << "sound " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Gates, GateTest,
    ::testing::Values(
        GateCase{"GateCutsTheNote",
                 Voice::Pulse1,
                 {gatedNote(253, 20, 12), gatedNote(253, 20, 5)},
                 {{0, 12}, {20, 25}}},
        GateCase{"FullGateRunsIntoTheNextNote",
                 Voice::Pulse2,
                 {gatedNote(253, 20, 20), gatedNote(239, 10, 10)},
                 {{0, 30}}},
        GateCase{"RestIsSilent",
                 Voice::Pulse1,
                 {note(253, 10), rest(10), note(253, 10)},
                 {{0, 10}, {20, 30}}},
        GateCase{"SilenceAfterTheChannelsEnd", Voice::Pulse2, {note(300, 10)}, {{0, 10}}},
        GateCase{"TriangleGateStopsTheWave",
                 Voice::Triangle,
                 {gatedNote(253, 20, 12), gatedNote(253, 20, 20)},
                 {{0, 12}, {20, 40}}},
        GateCase{"TriangleVolumeZeroIsSilent",
                 Voice::Triangle,
                 {note(253, 10), withVolume(note(253, 10), 0), withVolume(note(253, 10), 1)},
                 {{0, 10}, {20, 30}}},
        GateCase{"TriangleSilenceAfterTheChannelsEnd", Voice::Triangle, {note(253, 10)}, {{0, 10}}},
        GateCase{"NoiseGate",
                 Voice::Noise,
                 {gatedNote(10, 20, 7), gatedNote(10, 6, 6)},
                 {{0, 7}, {20, 26}}},
        GateCase{"NoiseSilenceAfterTheChannelsEnd", Voice::Noise, {note(12, 10)}, {{0, 10}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tambrel::driver::testing
