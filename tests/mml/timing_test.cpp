/*
 * Checks the two stages of the compiler's timing. The timed events hold exact fractions of a
 * frame, while the song's tracks hold whole frames, made by rounding each start. Tables of short
 * songs on channel A cover both stages, followed by tests of the loop's exact values and of the
 * Rational arithmetic on which they rest.
 */
#include "tambrel/mml/timing.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "mml_fixture.hpp"

namespace tambrel::mml {
// Lets a failed comparison show the fraction.
void PrintTo(const Rational& value, std::ostream* out) {
  // The exact value can have parts too large to print as integers, and then a decimal has to do.
  if (value.fitsParts()) {
    *out << value.num() << "/" << value.den();
  } else {
    *out << value.toDouble();
  }
}
}  // namespace tambrel::mml

namespace tambrel::mml::testing {
namespace {

using R = Rational;

// Times are in frames, with one entry for each event, rests included. Both lists need the same
// number of entries, because only starts is compared with the event count before the two are
// indexed.
struct TimingCase {
  const char* name;
  const char* mml;  // channel A
  std::vector<R> starts;
  std::vector<R> lengths;
};

class TimingTest : public ::testing::TestWithParam<TimingCase> {};

TEST_P(TimingTest, EventsStartAndLastExactlyWhereTheScorePutsThem) {
  const TimingCase& c = GetParam();
  const CompileResult result = compileText(c.mml);
  ASSERT_FALSE(result.hasErrors) << result.formattedDiagnostics();
  const TimedChannel& channel = result.timed[0];
  const std::vector<TimedEvent>& events = channel.events;
  // An assertion, so that a wrong count ends the test before the loop reads past the lists.
  ASSERT_EQ(events.size(), c.starts.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].start, c.starts[i]) << "event " << i;
    // A tie adds to the event before it and makes none of its own: c4^8^16 is one event of 30 + 15
    // + 7.5 = 105/2 frames. Each part counts at the tempo where it stands, so c4 t60 ^4 is 30 + 60
    // = 90.
    EXPECT_EQ(channel.lengthOf(i), c.lengths[i]) << "event " << i;
  }
}

// At tempo T a 1/n note lasts 14400 / (T n) frames.
INSTANTIATE_TEST_SUITE_P(
    Score, TimingTest,
    ::testing::Values(
        TimingCase{"DefaultTempoAndLength", "A c d8 e16", {0, 30, 45}, {30, 15, R(15, 2)}},
        TimingCase{"TempoChangesTakeEffectFromThere",
                   "A t120 c4 t90 c4 t150 c8 t133 c4",
                   {0, 30, 70, 82},
                   {30, 40, 12, R(14400, 532)}},
        TimingCase{"DotsAddHalfOfThePartBefore",
                   "A c4. c4.. c8...",
                   {0, 45, R(195, 2)},
                   {45, R(105, 2), R(225, 8)}},
        TimingCase{
            "DefaultLengthWithDots", "A l8 c c. l4. d", {0, 15, R(75, 2)}, {15, R(45, 2), 45}},
        TimingCase{"TiesLengthenTheNoteOrRestBefore",
                   "A c4^8^16 r4^4 d",
                   {0, R(105, 2), R(225, 2)},
                   {R(105, 2), 60, 30}},
        TimingCase{"TieAtANewTempo", "A c4 t60 ^4", {0}, {90}},
        TimingCase{"SlurOnTheSamePitchIsATie", "A c4&c8 d4", {0, 45}, {45, 30}},
        TimingCase{"FrameLengthsIgnoreTheTempo", "A t97 c%7 d%3 l%5 e", {0, 7, 10}, {7, 3, 5}},
        TimingCase{"RepeatWithBreakStopsTheLastPass",
                   "A [c8 d8 | e8]3 f8",
                   {0, 15, 30, 45, 60, 75, 90, 105, 120},
                   {15, 15, 15, 15, 15, 15, 15, 15, 15}},
        TimingCase{"NestedRepeats",
                   "A [[c16]2 d8]2",
                   {0, R(15, 2), 15, 30, R(75, 2), 45},
                   {R(15, 2), R(15, 2), 15, R(15, 2), R(15, 2), 15}},
        TimingCase{
            "TempoInsideARepeatHoldsForLaterPasses", "A [c4 t60]2 d4", {0, 30, 90}, {30, 60, 60}}),
    [](const auto& info) { return std::string(info.param.name); });

struct PlacementCase {
  const char* name;
  const char* mml;  // channel A
  // The whole frames from each event's start to the next one's, or to the end.
  std::vector<std::uint32_t> frames;
  // How many of those frames the note sounds. q gives eighths of the length: q7 on 15 frames is
  // 13.1, so 13. A note never falls below one frame (q1 on 3 frames would be 0.4), and rests and
  // notes slurred into the next keep their full length.
  std::vector<std::uint32_t> gateFrames;
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, EveryEventStartsOnTheFrameNearestItsExactTime) {
  const PlacementCase& c = GetParam();
  const CompileResult result = compileText(c.mml);
  ASSERT_FALSE(result.hasErrors) << result.formattedDiagnostics();
  const std::vector<driver::Event>& events = result.song.tracks[0].events;
  ASSERT_EQ(events.size(), c.frames.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    // This is the difference of two rounded starts, not a rounded length. Three notes of 13.53
    // frames rounded one by one would give 14 + 14 + 14 = 42, while the exact end, 40.6, rounds to
    // 41.
    EXPECT_EQ(events[i].frames, c.frames[i]) << "event " << i;
    EXPECT_EQ(events[i].gateFrames, c.gateFrames[i]) << "event " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, PlacementTest,
    ::testing::Values(
        // 14400 / (133 x 8) = 13.53...: starts at 0, 13.5, 27.1, 40.6 round to 0, 14, 27, 41.
        PlacementCase{"AwkwardTempoNeverDrifts", "A t133 l8 c c c", {14, 13, 14}, {14, 13, 14}},
        PlacementCase{"GateIsEighthsOfTheLength", "A q4 c4 q1 c4 q7 c8", {30, 30, 15}, {15, 4, 13}},
        PlacementCase{"GateKeepsOneFrame", "A q1 c%3", {3}, {1}},
        PlacementCase{"SlurredNoteIsNotCut", "A q4 c4 & d4 e4", {30, 30, 30}, {30, 15, 15}},
        PlacementCase{"RestsAreWhole", "A q2 r4 c4", {30, 30}, {30, 8}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoopPlacementTest, LoopCarriesItsExactStartAndPassLength) {
  // The intro ends at 5400 / 133 = 40.6 frames; one pass is 5/8 of a whole
  // note, 67.67 frames.
  const CompileResult result = compileText("A t133 c4. L d8 e2");
  ASSERT_FALSE(result.hasErrors) << result.formattedDiagnostics();
  const driver::Track& track = result.song.tracks[0];
  ASSERT_TRUE(track.loop.has_value());
  // Event 0 is the dotted quarter of the intro, so the loop begins with event 1.
  EXPECT_EQ(track.loop->firstEvent, 1u);
  EXPECT_EQ(R(static_cast<std::int64_t>(track.loop->start.num),
              static_cast<std::int64_t>(track.loop->start.den)),
            R(5400, 133));
  EXPECT_EQ(R(static_cast<std::int64_t>(track.loop->passLength.num),
              static_cast<std::int64_t>(track.loop->passLength.den)),
            R(9000, 133));
  // Inside the loop too, events start on the frame nearest their exact
  // time: e2 on round(40.6 + 13.53) = 54, the pass's end on
  // round(40.6 + 67.67) = 108. (They used to be placed on the loop's frame
  // plus their rounded offset, e2 on 41 + 14.)
  ASSERT_EQ(track.events.size(), 3u);
  EXPECT_EQ(track.events[0].frames, 41u);
  EXPECT_EQ(track.events[1].frames, 13u);
  EXPECT_EQ(track.events[2].frames, 108u - 54u);
  // One offset for each event inside the loop, counted from the loop's start. The second is the
  // length of d8, 14400 / (133 x 8) = 1800/133.
  ASSERT_EQ(track.loop->eventOffsets.size(), 2u);
  EXPECT_EQ(R(static_cast<std::int64_t>(track.loop->eventOffsets[1].num),
              static_cast<std::int64_t>(track.loop->eventOffsets[1].den)),
            R(1800, 133));
}

TEST(LoopPlacementTest, ChannelWithoutLoopEndsInSilence) {
  const CompileResult result = compileText("A c d");
  EXPECT_FALSE(result.song.tracks[0].loop.has_value());
  // Two quarters at the default tempo of 120, 30 frames each.
  EXPECT_EQ(result.length, R(60));
}

TEST(RationalTest, ArithmeticStaysExactAndRoundsHalvesUp) {
  EXPECT_EQ(R(1, 3) + R(1, 6), R(1, 2));
  EXPECT_EQ(R(5, 2).roundNearest(), 3);
  EXPECT_EQ(R(7, 3).roundNearest(), 2);
  // Up means towards plus infinity, not away from zero, so -2.5 becomes -2.
  EXPECT_EQ(R(-5, 2).roundNearest(), -2);
  // The sum in the middle is past the range of int64_t, yet nothing may be lost on the way back.
  EXPECT_EQ(R(INT64_MAX) + R(1) - R(2), R(INT64_MAX - 1));
  // The denominator is close to 2^126, far too large for 64 bits. Multiplying by both factors
  // again has to give exactly 1.
  const R tiny = R(1, INT64_MAX) * R(1, INT64_MAX - 2);
  EXPECT_FALSE(tiny.fitsParts());
  EXPECT_EQ(tiny * R(INT64_MAX) * R(INT64_MAX - 2), R(1));
  EXPECT_EQ((tiny + R(3, 2)).roundNearest(), 2);
  EXPECT_EQ(tiny.nearestWithDenominator(1 << 16), R(0));
  // A quarter with two dots lasts 1 + 1/2 + 1/4 = 7/4 of a quarter.
  EXPECT_EQ(noteValueFrames(133, 4, 2), R(14400 * 7, 133 * 4 * 4));
}

}  // namespace
}  // namespace tambrel::mml::testing
