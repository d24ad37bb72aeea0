#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "listening_fixture.hpp"
#include "tambrel/driver/nsf_builder.hpp"
#include "tambrel/mml/event_map.hpp"
#include "tambrel/testing/gliding_notes.hpp"

namespace tambrel::mml::testing {
namespace {

// Each note glides from the one before (6 bytes of slide), so three voices
// of 2300 bars make about 200 KB of track data. A loops from its second note,
// in its first bank, at its end, in its last.
std::string bigSong(int bars) {
  const auto notes = std::size_t(4 * bars);
  return "A @g2 l%4 q4 o4 d L " + tambrel::testing::glidingNotes(notes, 3, 2) +
         "c\nB @g3 l%5 q4 o3 " + tambrel::testing::glidingNotes(notes, 3, 3) +
         "\nC @g2 l%4 q4 o3 " + tambrel::testing::glidingNotes(notes, 2, 2) + "\n";
}

bool banked(const std::vector<std::uint8_t>& nsf) {
  return std::any_of(nsf.begin() + 0x70, nsf.begin() + 0x78,
                     [](std::uint8_t bank) { return bank != 0; });
}

std::vector<std::int64_t> noteStarts(const EventMap& map, Channel channel) {
  std::vector<std::int64_t> starts;
  for (const MappedEvent& event : map.events) {
    if (event.channel == channel && !event.rest) starts.push_back(event.startFrame);
  }
  return starts;
}

// libgme hears one sound for each start, each on its frame, `tail` frames
// played past the last. Thousands of frames on, only the NSF's own play
// period keeps the count.
void expectOnsetsOnTheirFrames(const std::vector<std::uint8_t>& nsf, NesVoice voice,
                               const std::vector<std::int64_t>& starts, std::int64_t tail) {
  const double period = driver::playPeriodSeconds(nsf);
  const Recording recording =
      tambrel::testing::listen(nsf, voice, double(starts.back() + tail) * period);
  EXPECT_EQ(recording.warning, "") << "libgme warned";
  const std::vector<Segment> segments = soundingSegments(recording);
  ASSERT_EQ(segments.size(), starts.size());
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const double frames = (segments[i].onset - segments[0].onset) / period;
    // On its frame: the triangle stops where its wave is, which moves its
    // onset by part of its own period.
    ASSERT_NEAR(frames, double(starts[i] - starts[0]), 0.45) << "onset " << i;
  }
}

TEST(BigSongTest, PlaysThroughItsBanksToItsEndAndLoopWithEveryOnsetOnItsFrame) {
  constexpr int kBars = 2300;
  const CompileResult result = compileText(bigSong(kBars));
  ASSERT_FALSE(result.hasErrors) << result.formattedDiagnostics();
  EXPECT_GT(result.nsf.size(), 200'000u);
  EXPECT_TRUE(banked(result.nsf)) << "bank switching";

  const EventMap map = eventMap(result);
  const std::pair<Channel, NesVoice> voices[] = {{Channel::A, NesVoice::Pulse1},
                                                 {Channel::B, NesVoice::Pulse2},
                                                 {Channel::C, NesVoice::Triangle}};
  for (const auto& [channel, voice] : voices) {
    std::vector<std::int64_t> starts = noteStarts(map, channel);
    ASSERT_GE(starts.size(), 4u * kBars);
    // Into A's second pass, up to just before its next onset; B and C past
    // their end.
    std::int64_t tail = 60;
    if (channel == Channel::A) {
      const std::int64_t pass = starts.back() + 4 - starts[1];
      for (std::size_t i = 1; i <= 40; ++i) starts.push_back(pass + starts[i]);
      tail = 3;
    }
    expectOnsetsOnTheirFrames(result.nsf, voice, starts, tail);
  }
}

// A long song with samples: its long track in banks, beside the samples at
// $C000, its drums' short track with the header; every sample and note on
// its frame to the end.
TEST(BigSongTest, WithSamplesPlaysThroughItsBanksWithEveryOnsetOnItsFrame) {
  TemporaryFolder folder;
  // Two samples of different bytes that sound all the time they play (an
  // eighth of a second at rate 15), so that both are stored.
  for (const char* name : {"rise", "fall"}) {
    std::string sample;
    for (int i = 0; i < 521; ++i) sample += (i / 8) % 2 == (name[0] == 'r') ? '\xff' : '\x00';
    writeFile(folder / (std::string(name) + ".dmc"), sample);
  }
  std::string song = "@DPCM0 = { \"rise.dmc\", 15 }\n@DPCM1 = { \"fall.dmc\", 15 }\n";
  song +=
      "E t120 o0 l4 [c r c+ r]200\nA @g2 l%4 q4 o4 " + tambrel::testing::glidingNotes(6000, 3, 2);
  CompileOptions options;
  options.sourceDirectory = folder.path();
  const CompileResult result = compileText(song + "\n", "song.mml", options);
  ASSERT_FALSE(result.hasErrors) << result.formattedDiagnostics();
  EXPECT_TRUE(banked(result.nsf)) << "bank switching";

  const EventMap map = eventMap(result);
  expectOnsetsOnTheirFrames(result.nsf, NesVoice::Dpcm, noteStarts(map, Channel::E), 60);
  expectOnsetsOnTheirFrames(result.nsf, NesVoice::Pulse1, noteStarts(map, Channel::A), 60);
}

}  // namespace
}  // namespace tambrel::mml::testing
