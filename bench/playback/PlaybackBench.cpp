// Playback's figures, heard at a PulseAudio null sink of the benchmark's
// own: play to first sound, a seek deep into a long song, dropouts while the
// main thread is busy, and the CPU that playing costs.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "SoundTiming.hpp"
#include "playback/NsfEmulator.hpp"
#include "playback/Player.hpp"
#include "tambrel/mml/compiler.hpp"
#include "tambrel/testing/listening.hpp"
#include "tambrel/testing/pulse_audio_server.hpp"
#include "tambrel/testing/sink_recorder.hpp"

namespace {

using namespace std::chrono_literals;
using tambrel::bench::Clock;
using tambrel::bench::firstSound;
using tambrel::bench::median;
using tambrel::bench::milliseconds;
using tambrel::bench::serveEvents;
using tambrel::playback::Player;
using tambrel::testing::PulseAudioServer;
using tambrel::testing::Recording;
using tambrel::testing::SinkRecorder;

// Compiles the text in memory and hands back the NSF bytes. A song with errors throws with its
// formatted diagnostics, which ends the benchmark through main's handler instead of timing a
// broken song.
std::vector<std::uint8_t> nsfOf(const std::string& mml) {
  const tambrel::mml::CompileResult result = tambrel::mml::compileSource(mml, "song.mml", {});
  if (result.hasErrors) throw std::runtime_error(result.formattedDiagnostics());
  return result.nsf;
}

// User plus system time of this whole process, summed over its threads, so work done off the main
// thread counts too. Child processes are not included.
double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Polls the recording until sound appears past the samples already there, then takes that sample's
// arrival time from the recorder. The time of the poll that noticed it does not enter the result.
double playToFirstSoundMs(Player& player, SinkRecorder& recorder,
                          const std::vector<std::uint8_t>& nsf, std::chrono::milliseconds from) {
  // Marks where this run begins, so that sound recorded in earlier runs is not taken for its own.
  const std::size_t before = recorder.recording().samples.size();
  const Clock::time_point pressed = Clock::now();
  if (!player.play(nsf, from)) throw std::runtime_error("the song does not play");
  std::size_t sounding = 0;
  while (Clock::now() - pressed < 10s) {
    serveEvents(1ms);
    const Recording recording = recorder.recording();
    sounding = firstSound(recording, before);
    if (sounding < recording.samples.size()) break;
  }
  const double ms = milliseconds(recorder.arrivalOf(sounding) - pressed);
  player.stop();
  // Events are served a little longer after the stop, so that late sound is recorded ahead of the
  // next run's mark.
  serveEvents(300ms);
  return ms;
}

// Times the emulator alone, with no sound output. Each run opens a fresh emulator before the clock
// starts, so only start(to) is measured and no run profits from an earlier one's position.
double seekMs(const std::vector<std::uint8_t>& nsf, std::chrono::milliseconds to) {
  std::vector<double> runs;
  for (int run = 0; run < 5; ++run) {
    auto emulator = tambrel::playback::NsfEmulator::open(nsf, 48000);
    const Clock::time_point start = Clock::now();
    if (!emulator || !(*emulator)->start(to)) throw std::runtime_error("the seek failed");
    runs.push_back(milliseconds(Clock::now() - start));
  }
  return median(runs);
}

// Gaps in a held tone: every sound after the first is a dropout.
int dropouts(Player& player, SinkRecorder& recorder, const std::vector<std::uint8_t>& nsf,
             std::chrono::seconds duration) {
  const std::size_t before = recorder.recording().samples.size();
  if (!player.play(nsf)) throw std::runtime_error("the song does not play");
  const Clock::time_point end = Clock::now() + duration;
  while (Clock::now() < end) {
    // Spins without serving events for 200 ms, then serves them for 100 ms: over 60 s that is
    // about 200 such rounds.
    const Clock::time_point busyUntil = Clock::now() + 200ms;
    while (Clock::now() < busyUntil) {
    }
    serveEvents(100ms);
  }
  player.stop();
  serveEvents(300ms);
  // A copy, so cutting off what precedes the onset leaves the recorder's own samples alone.
  Recording recording = recorder.recording();
  const std::size_t onset = firstSound(recording, before);
  recording.samples.erase(recording.samples.begin(),
                          recording.samples.begin() + static_cast<std::ptrdiff_t>(onset));
  // One unbroken segment gives 0, and three segments give 2 dropouts. No segment at all gives -1,
  // which run() also counts as a missed target.
  return static_cast<int>(tambrel::testing::soundingSegments(recording, 0.004).size()) - 1;
}

double cpuPercent(Player& player, const std::vector<std::uint8_t>& nsf,
                  std::chrono::seconds duration) {
  if (!player.play(nsf)) throw std::runtime_error("the song does not play");
  // Lets playback settle first, so that the cost of starting it stays out of the figure.
  serveEvents(500ms);
  const double cpuBefore = cpuSeconds();
  const Clock::time_point start = Clock::now();
  serveEvents(duration);
  // Divides by the time really elapsed, not by the requested duration. For example, 0.5 s of CPU
  // over 20 s gives 2.5 %.
  const double percent =
      100 * (cpuSeconds() - cpuBefore) / (milliseconds(Clock::now() - start) / 1000);
  player.stop();
  serveEvents(300ms);
  return percent;
}

int run() {
  const PulseAudioServer server;
  SinkRecorder recorder(server);
  if (!recorder.waitFor(0.2)) throw std::runtime_error("the sink's monitor records nothing");
  Player player;

  const std::vector<std::uint8_t> small = nsfOf("A t120 o4 a1\n");
  // At t120 a whole note lasts 2 s, so five notes repeated 60 times make 600 s, leaving a minute
  // after the seek to 540 s.
  const std::vector<std::uint8_t> tenMinutes = nsfOf("A t120 [o4 c1 d1 e1 f1 g1]60\n");
  // 45 whole notes of 2 s make 90 s, longer than either the 60 s or the 20 s measurement that
  // plays it.
  const std::vector<std::uint8_t> held = nsfOf("A t120 [o4 a1]45\n");

  std::vector<double> firstSounds;
  for (int run = 0; run < 11; ++run) {
    firstSounds.push_back(playToFirstSoundMs(player, recorder, small, 0ms));
  }
  const double firstSoundMs = median(firstSounds);
  const double seekNineMinutesMs = seekMs(tenMinutes, 540000ms);
  const double playFromNineMinutesMs = playToFirstSoundMs(player, recorder, tenMinutes, 540000ms);
  const int busyDropouts = dropouts(player, recorder, held, 60s);
  const double cpu = cpuPercent(player, held, 20s);

  std::printf("play to first sound at the sink (median of 11): %.1f ms\n", firstSoundMs);
  std::printf("seek to 9:00 in a 10-minute song (median of 5):  %.1f ms (target < 300)\n",
              seekNineMinutesMs);
  std::printf("play from 9:00 to first sound at the sink:       %.1f ms\n", playFromNineMinutesMs);
  std::printf("dropouts in 60 s, main thread busy 200 of 300 ms: %d (target 0)\n", busyDropouts);
  std::printf("CPU while playing, of one core:                   %.2f %% (target <= 5)\n", cpu);
  // The two first-sound times are printed only; they have no target and do not affect the exit
  // code.
  const bool met = seekNineMinutesMs < 300 && busyDropouts == 0 && cpu <= 5;
  std::printf("%s\n", met ? "targets met" : "targets MISSED");
  return met ? 0 : 1;
}

}  // namespace

// Exits with 0 when the targets are met, 1 when one is missed and 2 when a measurement could not
// be made.
int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  try {
    return run();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "playback_bench: %s\n", error.what());
    return 2;
  }
}
