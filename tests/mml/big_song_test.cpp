#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "listening_fixture.hpp"
#include "tambrel/driver/nsf_builder.hpp"
#include "tambrel/mml/event_map.hpp"

namespace tambrel::mml::testing {
namespace {

// Each note glides from the one before (7 bytes of slide), so three voices
// of unrolled notes make about 200 KB of track data. A loops from its second
// note, in its first bank, at its end, in its last.
std::string bigSong(int bars) {
  std::string a = "A @g2 l%4 q4 o4 d L ", b = "B @g3 l%5 q4 o3 ", c = "C @g2 l%4 q4 o3 ";
  for (int i = 0; i < bars; ++i) {
    a.append("c e g b ");
    b.append("d f a > c < ");
    c.append("e > d < g b ");
  }
  return a.append("c\n").append(b).append("\n").append(c).append("\n");
}

TEST(BigSongTest, PlaysThroughItsBanksToItsEndAndLoopWithEveryOnsetOnItsFrame) {
  const CompileResult result = compileText(bigSong(2000));
  ASSERT_FALSE(result.hasErrors) << result.formattedDiagnostics();
  const std::vector<std::uint8_t>& nsf = result.nsf;
  EXPECT_GT(nsf.size(), 200'000u);
  EXPECT_TRUE(std::any_of(nsf.begin() + 0x70, nsf.begin() + 0x78, [](std::uint8_t bank) {
    return bank != 0;
  })) << "bank switching";

  // Thousands of frames on, only the NSF's own play period keeps the count.
  const double period = driver::playPeriodSeconds(nsf);
  const EventMap map = eventMap(result);
  const std::pair<Channel, NesVoice> voices[] = {{Channel::A, NesVoice::Pulse1},
                                                 {Channel::B, NesVoice::Pulse2},
                                                 {Channel::C, NesVoice::Triangle}};
  for (const auto& [channel, voice] : voices) {
    std::vector<std::int64_t> starts;
    for (const MappedEvent& event : map.events) {
      if (event.channel == channel && !event.rest) starts.push_back(event.startFrame);
    }
    ASSERT_GE(starts.size(), 4u * 2000);
    // Into A's second pass, up to just before its next onset; B and C past
    // their end.
    std::int64_t tail = 60;
    if (channel == Channel::A) {
      const std::int64_t pass = starts.back() + 4 - starts[1];
      for (std::size_t i = 1; i <= 40; ++i) starts.push_back(pass + starts[i]);
      tail = 3;
    }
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
}

}  // namespace
}  // namespace tambrel::mml::testing
