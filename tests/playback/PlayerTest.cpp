/*
 * Compiles short MML songs, plays them through a Player into a PulseAudio test server, and judges
 * the player by a recording of that server's sink. A test starts a song, lets the recording run
 * past what it wants to hear, then splits it into sounding segments and compares their number,
 * length and pitch with values worked out from the notes. The fixture shares one server across a
 * test suite, while the recorder and the player are new for each test. Recording must run before
 * play is called, or the first onset would be lost.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "playback/Player.hpp"
#include "tambrel/mml/compiler.hpp"
#include "tambrel/testing/listening.hpp"
#include "tambrel/testing/pulse_audio_server.hpp"
#include "tambrel/testing/sink_recorder.hpp"

namespace tambrel::playback {
namespace {

using namespace std::chrono_literals;
using tambrel::testing::pitchHz;
using tambrel::testing::PulseAudioServer;
using tambrel::testing::Recording;
using tambrel::testing::Segment;
using tambrel::testing::SinkRecorder;
using tambrel::testing::soundingSegments;

// An upper bound, not a delay: the waits return as soon as their condition holds, so it is spent
// in full just when a test is failing.
constexpr int kWaitMilliseconds = 30000;

// EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that returns
// void. After an error the test runs on with whatever image the compiler returned.
std::vector<std::uint8_t> nsfOf(const std::string& mml) {
  const mml::CompileResult result = mml::compileSource(mml, "song.mml", {});
  EXPECT_FALSE(result.hasErrors) << result.formattedDiagnostics();
  return result.nsf;
}

// The same song as an NSFe file with a 'time' chunk, the one form in which
// libgme learns a song's length.
std::vector<std::uint8_t> withLength(const std::vector<std::uint8_t>& nsf, std::uint32_t ms) {
  std::vector<std::uint8_t> out = {'N', 'S', 'F', 'E'};
  // A chunk is its data size in four bytes, low byte first, then the four-letter id, then the
  // data. The size leaves out the id: INFO's ten bytes give 0A 00 00 00.
  auto chunk = [&](const char* id, const std::vector<std::uint8_t>& data) {
    const auto size = static_cast<std::uint32_t>(data.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    out.insert(out.end(), id, id + 4);
    out.insert(out.end(), data.begin(), data.end());
  };
  // Load, init and play address, region, chips, song count, first song.
  chunk("INFO", {nsf[0x08], nsf[0x09], nsf[0x0A], nsf[0x0B], nsf[0x0C], nsf[0x0D], nsf[0x7A],
                 nsf[0x7B], nsf[0x06], static_cast<std::uint8_t>(nsf[0x07] - 1)});
  // The end of the range is exclusive, so this takes the eight bank bytes 0x70 to 0x77.
  chunk("BANK", {nsf.begin() + 0x70, nsf.begin() + 0x78});
  // The NSF header is 0x80 bytes long. Its fields are carried by the chunks above, so the program
  // data starts after it.
  chunk("DATA", {nsf.begin() + 0x80, nsf.end()});
  // The length is a little-endian 32-bit count of milliseconds: 1000 is 0x3E8 and is written E8 03
  // 00 00.
  chunk("time", {static_cast<std::uint8_t>(ms), static_cast<std::uint8_t>(ms >> 8),
                 static_cast<std::uint8_t>(ms >> 16), static_cast<std::uint8_t>(ms >> 24)});
  chunk("NEND", {});
  return out;
}

// The frequency the APU plays for a note, and the step to the next timer
// value: the only pitch error there may be.
struct TimerPitch {
  double hz;
  double stepHz;
};

// The channel divides the CPU clock by divider * (timer + 1), so the ideal period is rounded and
// one taken off. The divider is 16 for a pulse voice and 32 for the triangle. stepHz is the
// distance to the next lower pitch, which is smaller than that to the next higher one, so a
// tolerance of half of it rejects a timer wrong by one in either direction.
TimerPitch timerPitch(double idealHz, int divider) {
  constexpr double kCpuHz = tambrel::testing::kCpuHz;
  const double timer = std::round(kCpuHz / (divider * idealHz)) - 1;
  const double hz = kCpuHz / (divider * (timer + 1));
  return {hz, hz - kCpuHz / (divider * (timer + 2))};
}

const TimerPitch kA4 = timerPitch(440.0, 16);
const TimerPitch kE5 = timerPitch(659.255, 16);
const TimerPitch kA3Triangle = timerPitch(220.0, 32);
const TimerPitch kC4 = timerPitch(261.626, 16);
const TimerPitch kG4 = timerPitch(391.995, 16);

class PlayerTest : public ::testing::Test {
 protected:
  // Runs once for each suite, and the fixtures derived from this one inherit it, so each of their
  // suites starts and ends its own server.
  static void SetUpTestSuite() { server_ = std::make_unique<PulseAudioServer>(); }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    recorder_ = std::make_unique<SinkRecorder>(*server_);
    // Proves that sound data flows before a note is played, so that a silent recording later can
    // be blamed on the player.
    ASSERT_TRUE(recorder_->waitFor(0.2)) << "the sink's monitor records nothing";
  }

  void play(const std::string& mml, std::chrono::milliseconds from = 0ms) {
    const Result<void> played = player_.play(nsfOf(mml), from);
    ASSERT_TRUE(played) << played.error().reason;
  }

  // Also wakes on the failed signal, so that a playback error is reported with its reason at once
  // instead of as a timeout. The wait runs the event loop, which the signal needs to arrive.
  void waitUntilHeard(std::chrono::milliseconds songTime) {
    QSignalSpy failed(&player_, &Player::failed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player_.position() >= songTime || !failed.empty(); },
                                kWaitMilliseconds))
        << "the position stayed at " << player_.position().count() << " ms";
    ASSERT_TRUE(failed.empty()) << failed.front().front().toString().toStdString();
  }

  // The recording up to now and `seconds` more, so that what was played last
  // has come through the sink.
  Recording heardFor(double seconds) {
    // The recorder's wait counts from the start of the recording, so the length so far is added:
    // with 0.4 s recorded, asking for 2.5 waits for 2.9.
    const Recording sofar = recorder_->recording();
    EXPECT_TRUE(
        recorder_->waitFor(static_cast<double>(sofar.samples.size()) / sofar.sampleRate + seconds));
    return recorder_->recording();
  }

  static std::unique_ptr<PulseAudioServer> server_;
  std::unique_ptr<SinkRecorder> recorder_;
  Player player_;
};

std::unique_ptr<PulseAudioServer> PlayerTest::server_;

TEST_F(PlayerTest, AHeldA440IsHeardAt440Hz) {
  // At t120 a beat is 0.5 s, so the whole note sounds for 2.0 s. The 2.5 s recorded leave room for
  // latency and for the silence that closes the segment.
  play("A t120 o4 a1\n");
  const std::vector<Segment> heard = soundingSegments(heardFor(2.5));
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_NEAR(heard[0].length(), 2.0, 0.05);
  EXPECT_NEAR(pitchHz(recorder_->recording(), heard[0]), kA4.hz, kA4.stepHz / 2);
}

// Each voice sounds alone for half a second in turn, so each sound heard
// tells by its pitch which voice made it.
const char* const kVoicesInTurn =
    "ABC t240\n"
    "A o4 a2 r2 r1 r1\n"
    "B r1 o5 e2 r2 r1\n"
    "C r1 r1 o3 a2 r2\n";

// setUp runs before play, and heard lists the expected pitches in the order in which they sound.
struct MixCase {
  const char* name;
  std::function<void(Player&)> setUp;
  std::vector<TimerPitch> heard;
};

class VoiceMixTest : public PlayerTest, public ::testing::WithParamInterface<MixCase> {};

TEST_P(VoiceMixTest, OnlyTheVoicesLeftInTheMixAreHeard) {
  GetParam().setUp(player_);
  play(kVoicesInTurn);
  // At t240 a whole note lasts one second, so the voices start at 0, 1 and 2 s and the song is 3 s
  // long.
  const Recording recording = heardFor(3.3);
  const std::vector<Segment> heard = soundingSegments(recording);
  // Fatal, because the loop indexes both lists by the same number. A muted voice leaves no
  // segment: without pulse 2 there are two sounds, not three.
  ASSERT_EQ(heard.size(), GetParam().heard.size());
  for (std::size_t i = 0; i < heard.size(); ++i) {
    EXPECT_NEAR(pitchHz(recording, heard[i]), GetParam().heard[i].hz,
                GetParam().heard[i].stepHz / 2)
        << "sound " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Mixes, VoiceMixTest,
    ::testing::Values(
        MixCase{"AllVoices", [](Player&) {}, {kA4, kE5, kA3Triangle}},
        MixCase{
            "Pulse2Muted", [](Player& p) { p.setMuted(Voice::Pulse2, true); }, {kA4, kA3Triangle}},
        MixCase{"TriangleSoloed", [](Player& p) { p.setSolo(Voice::Triangle); }, {kA3Triangle}},
        MixCase{"SoloOverridesMuting",
                [](Player& p) {
                  p.setMuted(Voice::Pulse2, true);
                  p.setSolo(Voice::Pulse2);
                },
                {kE5}},
        MixCase{"MutedThenUnmuted",
                [](Player& p) {
                  p.setMuted(Voice::Pulse1, true);
                  p.setMuted(Voice::Pulse1, false);
                },
                {kA4, kE5, kA3Triangle}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SilencingCase {
  const char* name;
  std::function<void(Player&)> silence;
  double withinSeconds;
};

class SilencingTest : public PlayerTest, public ::testing::WithParamInterface<SilencingCase> {};

// The sound must end soon after the moment the position says is being
// heard, and not before it: this measures both how fast the sound goes and
// that the position is that of the sound heard, not of the sound sent to
// the server. Stop drops what the server holds; a mute reaches the next
// sound rendered, so it is heard after what the server holds.
TEST_P(SilencingTest, TheHeldNoteEndsSoonAfterTheHeardPosition) {
  // Two whole notes last 4 s, so the song itself cannot end the sound in the 0.6 s recorded after
  // the action.
  play("A t120 o4 a1 a1\n");
  waitUntilHeard(1000ms);
  // Read before the action, since it is the moment the sound's end is measured against.
  const double silencedAt = std::chrono::duration<double>(player_.position()).count();
  GetParam().silence(player_);
  const Recording recording = heardFor(0.6);
  player_.stop();
  const std::vector<Segment> heard = soundingSegments(recording);
  ASSERT_EQ(heard.size(), 1u);
  // The segment's length is the song time really heard. If the position said 1.02 s and the sound
  // lasted 1.08 s, it ended 0.06 s late, within Stop's limit of 0.100.
  const double heardAfter = heard[0].end - heard[0].onset - silencedAt;
  EXPECT_LT(heardAfter, GetParam().withinSeconds);
  EXPECT_GT(heardAfter, -0.030) << "the position is ahead of the sound heard";
}

INSTANTIATE_TEST_SUITE_P(
    Silencing, SilencingTest,
    ::testing::Values(
        SilencingCase{"Stop", [](Player& p) { p.stop(); }, 0.100},
        SilencingCase{"MutePulse1", [](Player& p) { p.setMuted(Voice::Pulse1, true); }, 0.200},
        SilencingCase{"SoloTriangle", [](Player& p) { p.setSolo(Voice::Triangle); }, 0.200}),
    [](const auto& info) { return std::string(info.param.name); });

struct FromCase {
  const char* name;
  std::chrono::milliseconds from;
  TimerPitch firstNote;
};

class PlayFromTest : public PlayerTest, public ::testing::WithParamInterface<FromCase> {};

TEST_P(PlayFromTest, PlayingFromATimeStartsWithTheWholeNoteThere) {
  // Each quarter takes 0.5 s, of which q6 sounds 6/8, or 0.375 s, so a gap parts the notes. The
  // fifth, g, starts at 4 * 0.5 = 2.0 s.
  play("A t120 q6 l4 o4 c d e f g a b\n", GetParam().from);
  const Recording recording = heardFor(1.0);
  player_.stop();
  const std::vector<Segment> heard = soundingSegments(recording);
  ASSERT_FALSE(heard.empty());
  EXPECT_NEAR(pitchHz(recording, heard[0]), GetParam().firstNote.hz,
              GetParam().firstNote.stepHz / 2);
  EXPECT_NEAR(heard[0].length(), 0.5 * 6 / 8, 0.03) << "the note must start at its beginning";
  // The position counts from the song's start, not from where playing began, and can still be read
  // after stop.
  EXPECT_GE(player_.position(), GetParam().from);
}

INSTANTIATE_TEST_SUITE_P(From, PlayFromTest,
                         ::testing::Values(FromCase{"TheStart", 0ms, kC4},
                                           FromCase{"TheFifthNote", 2000ms, kG4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, APlainNsfPlaysOnWithoutALength) {
  play("A t240 o4 a4\n");
  EXPECT_FALSE(player_.length());
  // The note is over after 0.25 s, so at one second the player is playing silence and must still
  // be running.
  waitUntilHeard(1000ms);
  EXPECT_TRUE(player_.isPlaying());
}

TEST_F(PlayerTest, ASongOfKnownLengthSignalsFinishedAfterItsSound) {
  QSignalSpy finished(&player_, &Player::finished);
  // The notes would last 4 s but the chunk says 1000 ms, so an end after one second can come from
  // the stated length alone.
  const Result<void> played = player_.play(withLength(nsfOf("A t120 o4 a1 a1\n"), 1000));
  ASSERT_TRUE(played) << played.error().reason;
  EXPECT_EQ(player_.length(), 1000ms);
  ASSERT_TRUE(finished.wait(kWaitMilliseconds));
  EXPECT_FALSE(player_.isPlaying());
  const std::vector<Segment> heard = soundingSegments(heardFor(0.3));
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_NEAR(heard[0].length(), 1.0, 0.02) << "the song is heard to its length";
}

// Uses no fixture, since the data is refused by play itself, before any sound or signal is waited
// for.
TEST(PlayerWithoutSound, DataThatIsNoNsfIsRefusedAtOnce) {
  Player player;
  const Result<void> played = player.play({'n', 'o', 't', ' ', 'a', 'n', ' ', 'N', 'S', 'F'});
  ASSERT_FALSE(played);
  EXPECT_NE(played.error().reason, "");
  EXPECT_FALSE(player.isPlaying());
}

}  // namespace
}  // namespace tambrel::playback
