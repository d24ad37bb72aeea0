// `#REGION PAL`: 50.007 frames a second, the PAL CPU's timer values and the
// header that tells players so.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

#include "listening_fixture.hpp"
#include "tambrel/driver/nsf_builder.hpp"
#include "tambrel/driver/play_length.hpp"
#include "tambrel/mml/event_map.hpp"

namespace tambrel::mml::testing {
namespace {

constexpr double kPalPlayPeriod = 19997e-6;

double cents(double heard, double wanted) { return 1200 * std::log2(heard / wanted); }

TEST(RegionTest, PalHeaderSaysPalAndItsPlayPeriod) {
  const std::vector<std::uint8_t> pal = nsfOf("#REGION PAL\nA c\n");
  EXPECT_EQ(pal[0x7A], 1);
  EXPECT_EQ(pal[0x78] | (pal[0x79] << 8), 19997);
  EXPECT_DOUBLE_EQ(driver::playPeriodSeconds(pal), kPalPlayPeriod);
  const std::vector<std::uint8_t> ntsc = nsfOf("#REGION NTSC\nA c\n");
  EXPECT_EQ(ntsc[0x7A], 0);
  EXPECT_EQ(ntsc, nsfOf("A c\n")) << "NTSC is the default";
}

// The PAL CPU's timer values are not the NTSC ones: o4 a is 235 on pulse and
// 117 on the triangle, 440.3 Hz, the nearest a timer gets (1.2 cents sharp;
// NTSC's 253 and 126 would sound 7 % flat). Heard within half a cent of
// that, libgme's resampling at the PAL clock included.
TEST(RegionTest, PalA4SoundsAtTheNearestPalTimerValue) {
  constexpr double kPalCpu = 1662607.0;
  for (const auto& [line, voice, divider] : {std::tuple{"A o4 a2\n", NesVoice::Pulse1, 16.0},
                                             std::tuple{"C o4 a2\n", NesVoice::Triangle, 32.0}}) {
    const Recording recording = hear(std::string("#REGION PAL\n") + line, voice, 1.2);
    const std::vector<Segment> segments = soundingSegments(recording);
    ASSERT_EQ(segments.size(), 1u);
    const double timer = std::round(kPalCpu / (divider * 440.0)) - 1;
    const double nearest = kPalCpu / (divider * (timer + 1));
    EXPECT_NEAR(cents(nearest, 440.0), 0.0, 1.25) << line;
    EXPECT_NEAR(cents(pitchHz(recording, segments[0]), nearest), 0.0, 0.5) << line;
  }
}

// A chord's notes are PAL's too: o4 c e g of a PAL chord sound at the PAL
// timers of c, e and g (an NTSC table would play them 7 % flat).
TEST(RegionTest, PalChordPlaysPalTimersOfItsNotes) {
  constexpr double kPalCpu = 1662607.0;
  const Recording recording = hear("#REGION PAL\nA o4 c%48:047/4\n", NesVoice::Pulse1, 1.5);
  const std::vector<Segment> segments = soundingSegments(recording);
  ASSERT_EQ(segments.size(), 1u);
  const int semitones[] = {0, 4, 7};
  for (int frame = 1; frame < 48; frame += 4) {
    const int note = 48 + semitones[(frame / 4) % 3];
    const double timer = std::round(kPalCpu / (16 * 440.0 * std::exp2((note - 57) / 12.0))) - 1;
    const double hz = kPalCpu / (16 * (timer + 1));
    const Segment window{segments[0].onset + (frame - 1) * kPalPlayPeriod,
                         segments[0].onset + (frame + 2) * kPalPlayPeriod};
    EXPECT_NEAR(cents(pitchHz(recording, window, kPalPlayPeriod), hz), 0.0, 5) << "frame " << frame;
  }
}

// The driver's own table is NTSC's: an NTSC song's timers change no byte of it.
TEST(RegionTest, NtscNoteTimersAreTheDriversOwnTable) {
  CompileResult result = compileText("A o4 c%48:047/4\n");
  ASSERT_FALSE(result.hasErrors) << result.formattedDiagnostics();
  ASSERT_EQ(result.song.noteTimers.size(), 128u);
  const std::vector<std::uint8_t> compiled = driver::buildNsf(result.song).image;
  result.song.noteTimers.clear();
  EXPECT_EQ(compiled, driver::buildNsf(result.song).image);
}

TEST(RegionTest, BarLastsAsLongAsOnNtscWithinAFrame) {
  const std::string bar = "A t120 q4 c1 c1\n";  // a bar of 2 s, then the next one's onset
  const auto secondOnset = [](const std::string& mml) {
    const Recording recording = hear(mml, NesVoice::Pulse1, 4.5);
    const std::vector<Segment> segments = soundingSegments(recording);
    EXPECT_EQ(segments.size(), 2u);
    return segments.at(1).onset - segments.at(0).onset;
  };
  const double ntsc = secondOnset(bar);
  const double pal = secondOnset("#REGION PAL\n" + bar);
  EXPECT_NEAR(pal, 2.0, kPalPlayPeriod);
  EXPECT_NEAR(pal, ntsc, kPalPlayPeriod);
}

TEST(RegionTest, EveryOnsetIsOnThePalFrameNearestItsExactTime) {
  // A twelfth at tempo 97 is 240 x 50.007 / (97 x 12) = 10.31 PAL frames.
  const CompileResult result = compileText("#REGION PAL\nA t97 l12 [c d]8 L e f g\n");
  ASSERT_FALSE(result.hasErrors) << result.formattedDiagnostics();
  const EventMap map = eventMap(result);
  const Rational twelfth(240 * 50007, 1000 * 97 * 12);
  ASSERT_EQ(map.events.size(), 19u);
  for (std::size_t i = 0; i < map.events.size(); ++i) {
    EXPECT_EQ(map.events[i].startFrame,
              (twelfth * Rational(static_cast<std::int64_t>(i))).roundNearest())
        << "event " << i;
  }
  const Recording recording =
      hear("#REGION PAL\nA t97 l12 q4 [c d]8 L e f g\n", NesVoice::Pulse1, 5.0);
  const std::vector<Segment> segments = soundingSegments(recording);
  ASSERT_GE(segments.size(), 25u);
  for (std::size_t i = 0; i < 25; ++i) {
    const double frames = (segments[i].onset - segments[0].onset) / kPalPlayPeriod;
    EXPECT_NEAR(frames, (twelfth * Rational(static_cast<std::int64_t>(i))).roundNearest(), 0.25)
        << "onset " << i << ", into the loop's passes";
  }
}

TEST(RegionTest, LengthsAreCountedAtPalFrames) {
  const CompileResult result = compileText("#REGION PAL\nA t120 c1 c1 c1\n");
  EXPECT_TRUE(summaryLine("pal.nsf", result.nsf.size(), result).ends_with(", channels A, 0:06"));
  // 6 s are 300.042 PAL frames: 300 of them, 19997 us each.
  EXPECT_EQ(driver::playLength(result.song).milliseconds, 5999);
}

TEST(RegionTest, OtherRegionIsAnError) {
  const CompileResult result = compileText("#REGION SECAM\nA c\n");
  EXPECT_EQ(result.formattedDiagnostics(),
            "song.mml:1:9: error: '#REGION' is NTSC or PAL, not 'SECAM'\n#REGION SECAM\n"
            "        ^\n");
}

}  // namespace
}  // namespace tambrel::mml::testing
