/*
 * Measures volume envelopes by ear: a test builds a song for one voice, has it rendered, and
 * compares the loudness of successive frames with a hand-written list of levels. heardLevels does
 * the measuring for all the tests here, so they judge the sound and not the register writes. Two
 * parameterised suites cover stepping, looping and holding, and then slurs against attacks; a
 * plain test covers notes that use a constant volume instead.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "song_fixture.hpp"

namespace tambrel::driver::testing {
namespace {

using tambrel::testing::levelPerFrame;
using tambrel::testing::soundingSegments;

// The volume heard in each frame from the note's onset, in steps of 0..15,
// scaled from the amplitude of a constant full-volume note on the same voice.
std::vector<int> heardLevels(const Song& song, Voice voice, std::size_t frames) {
  Song reference = songOf(voice, {note(253, 30)});
  const auto full = hear(reference, voice, 0.6);
  const auto fullSegments = soundingSegments(full);
  // The third of five frames is taken, clear of the attack and of the end of the 30-frame note. A
  // silent reference makes at(0) throw here.
  const double fullLevel = levelPerFrame(full, fullSegments.at(0).onset, 5).at(2);

  // Three frames more than asked for, so that the measured windows still fit when the sound starts
  // a little after the recording does.
  const auto recording = hear(song, voice, (static_cast<double>(frames) + 3) * kFrame);
  EXPECT_EQ(recording.warning, "");
  const auto segments = soundingSegments(recording);
  // Silence becomes a list of zeros, which the caller's comparison then reports, and segments[0]
  // below is not reached.
  if (segments.empty()) return std::vector<int>(frames, 0);
  // The note's first frame starts just before its first edge.
  const auto levels = levelPerFrame(recording, segments[0].onset - 0.0005, frames);
  std::vector<int> steps;
  // With a full level of 0.5, a frame measured at 0.4 gives 15 * 0.4 / 0.5 = 12.
  for (double level : levels)
    steps.push_back(static_cast<int>(std::lround(15 * level / fullLevel)));
  return steps;
}

struct EnvelopeCase {
  const char* name;
  Voice voice;
  std::vector<std::uint8_t> levels;
  // Index into levels where playing resumes after the last one; without it the last level holds.
  std::optional<std::size_t> loopIndex;
  std::vector<int> heard;  // frame by frame from the onset
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const EnvelopeCase& c, std::ostream* out) { *out << c.name; }

class EnvelopeTest : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(EnvelopeTest, StepsFrameByFrame) {
  const EnvelopeCase& c = GetParam();
  // Sixty frames outlast the longest list of expected levels, so the note's end stays out of the
  // measurement.
  Event withEnvelope = note(253, 60);
  withEnvelope.envelope = 3;
  Song song = songOf(c.voice, {withEnvelope});
  song.envelopes[3] = Envelope{c.levels, c.loopIndex, std::nullopt};
  EXPECT_EQ(heardLevels(song, c.voice, c.heard.size()), c.heard);
}

// In LoopsBackToItsMark the mark is index 2: after 15, 10, 5, 8, 2 the envelope returns to the 5
// and repeats 5, 8, 2.
INSTANTIATE_TEST_SUITE_P(
    Envelopes, EnvelopeTest,
    ::testing::Values(
        EnvelopeCase{"LastLevelHolds",
                     Voice::Pulse1,
                     {15, 12, 9, 6, 4},
                     std::nullopt,
                     {15, 12, 9, 6, 4, 4, 4, 4, 4, 4}},
        EnvelopeCase{"LoopsBackToItsMark",
                     Voice::Pulse2,
                     {15, 10, 5, 8, 2},
                     2,
                     {15, 10, 5, 8, 2, 5, 8, 2, 5, 8, 2, 5}},
        EnvelopeCase{
            "LoopOfOneLevelFromTheStart", Voice::Pulse1, {7, 13}, 0, {7, 13, 7, 13, 7, 13, 7, 13}},
        EnvelopeCase{
            "NoiseFollowsItToo", Voice::Noise, {15, 8, 1}, std::nullopt, {15, 8, 1, 1, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EnvelopeTest, ConstantVolumeWithoutEnvelope) {
  for (std::uint8_t volume : {15, 9, 3}) {
    Event constant = note(253, 30);
    constant.volume = volume;
    const auto levels = heardLevels(songOf(Voice::Pulse1, {constant}), Voice::Pulse1, 6);
    EXPECT_EQ(levels, std::vector<int>(6, volume)) << "volume " << int(volume);
  }
}

// A slurred note goes on with the running envelope; an attacked note restarts it.
struct SlurCase {
  const char* name;
  bool slur;
  std::uint16_t secondPitch;
  std::vector<int> heard;
};

void PrintTo(const SlurCase& c, std::ostream* out) { *out << c.name; }

class SlurTest : public ::testing::TestWithParam<SlurCase> {};

TEST_P(SlurTest, RestartsTheEnvelopeOnlyOnAnAttack) {
  const SlurCase& c = GetParam();
  // The first note uses up four of the eight levels. At frame 4 an attack therefore brings back
  // 15, while a slur goes on with 7 and ends up holding the final 1.
  Event first = note(253, 4);
  first.envelope = 1;
  Event second = note(c.secondPitch, 20);
  second.envelope = 1;
  second.slur = c.slur;
  Song song = songOf(Voice::Pulse1, {first, second});
  song.envelopes[1] = Envelope{{15, 13, 11, 9, 7, 5, 3, 1}, std::nullopt, std::nullopt};
  EXPECT_EQ(heardLevels(song, Voice::Pulse1, c.heard.size()), c.heard);
}

INSTANTIATE_TEST_SUITE_P(
    Slurs, SlurTest,
    ::testing::Values(
        SlurCase{"AttackRestarts", false, 253, {15, 13, 11, 9, 15, 13, 11, 9, 7, 5}},
        SlurCase{"SlurGoesOn", true, 253, {15, 13, 11, 9, 7, 5, 3, 1, 1, 1}},
        SlurCase{"SlurToAnotherPitchGoesOn", true, 239, {15, 13, 11, 9, 7, 5, 3, 1, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tambrel::driver::testing
