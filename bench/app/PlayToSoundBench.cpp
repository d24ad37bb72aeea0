// Pressing Play in the program to the first sound heard at a PulseAudio null
// sink of the benchmark's own: the save, the bundled compiler's run through
// the shell, reading the NSF and the song's map, and the start of playback.
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "LoadedProgram.hpp"
#include "ScriptFile.hpp"
#include "SoundTiming.hpp"
#include "platform/Paths.hpp"
#include "tambrel/testing/pulse_audio_server.hpp"
#include "tambrel/testing/sink_recorder.hpp"
#include "tambrel/testing/temporary_folder.hpp"

namespace {

using namespace std::chrono_literals;
using tambrel::bench::Clock;
using tambrel::bench::firstSound;
using tambrel::bench::median;
using tambrel::bench::milliseconds;
using tambrel::bench::serveEvents;
using tambrel::testing::Recording;

// A song of about `bytes` bytes that compiles: four channels taking turns
// at lines of eighth notes, a few minutes long, as a real song's text is.
std::string playableSong(std::size_t bytes) {
  static const char* const kLines[] = {
      "A v12 @1 o4 l8 c d e f g a b > c < b a g f e d c r\n",
      "B v10 @2 o3 l8 e g > c < g e g > c < g f a > c < a f a > c < a\n",
      "C o3 l8 c c g g a a g4 f f e e d d c4\n",
      "D v8 l16 o0 [c c c+ c]2 d+8 d+8 c8 r8\n",
  };
  std::string song = "#TITLE Play bench\nABCD t150\n";
  for (std::size_t line = 0; song.size() < bytes; ++line) song += kLines[line % 4];
  return song;
}

struct PressTiming {
  double toReturn;  // the press handled: saved, compiled, playing begun
  double toSound;   // the first sound out of the sink
};

PressTiming pressPlay(tambrel::TambrelCtrl& ctrl, tambrel::testing::SinkRecorder& recorder) {
  const std::size_t before = recorder.recording().samples.size();
  const Clock::time_point pressed = Clock::now();
  ctrl.playBtn(nullptr);
  const Clock::time_point returned = Clock::now();
  std::size_t sounding = 0;
  while (Clock::now() - pressed < 10s) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const Recording recording = recorder.recording();
    sounding = firstSound(recording, before);
    if (sounding < recording.samples.size()) break;
  }
  if (!ctrl.player || !ctrl.player->isPlaying()) {
    throw std::runtime_error(
        "the song did not play: " + ctrl.text.textStorage().string().toStdString() +
        ctrl.mainWin.statusMessage().toStdString());
  }
  const PressTiming timing{milliseconds(returned - pressed),
                           milliseconds(recorder.arrivalOf(sounding) - pressed)};
  ctrl.stopPlayingBtn(nullptr);
  serveEvents(300ms);
  return timing;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s BUNDLE\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  tambrel::testing::PulseAudioServer server;
  tambrel::testing::SinkRecorder recorder(server);
  if (!recorder.waitFor(0.2)) throw std::runtime_error("the sink's monitor records nothing");

  tambrel::testing::TemporaryFolder folder("tambrel-play-bench-");
  const std::filesystem::path song = folder / "song.mml";
  const std::string text = playableSong(10 * 1024);
  tambrel::bench::writeFile(song, text);

  tambrel::bench::LoadedProgram program;
  tambrel::TambrelCtrl& ctrl = program.ctrl();
  tambrel::platform::Bundle::setMainBundlePathForTesting(QString::fromLocal8Bit(argv[1]));
  program.useSourceFile(song);
  ctrl.editText.textStorage().setString(QString::fromStdString(text));
  ctrl.mainPopup.selectItemAtIndex(0);  // the bundled compiler

  // The first press makes the player and its connection to the sound server.
  const PressTiming first = pressPlay(ctrl, recorder);
  std::vector<double> returns;
  std::vector<double> sounds;
  for (int run = 0; run < 11; ++run) {
    const PressTiming timing = pressPlay(ctrl, recorder);
    returns.push_back(timing.toReturn);
    sounds.push_back(timing.toSound);
  }
  std::printf("Play pressed, %zu-byte song, to the press handled (median of 11): %.1f ms\n",
              text.size(), median(returns));
  std::printf("Play pressed to the first sound at the sink (median of 11): %.1f ms\n",
              median(sounds));
  std::printf("the first press of the run to the first sound: %.1f ms\n", first.toSound);
  return 0;
}
