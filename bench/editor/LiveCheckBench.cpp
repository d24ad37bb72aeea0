// Checking as you type: what a keystroke in the middle of a 1 MB song costs
// up to its repaint with live checking on, against the same editor with it
// off, and while a check of the whole song runs on its thread; how long a
// check of the 1 MB song takes on that thread; and, for a 10 KB song, the
// time from the last keystroke until the marks of the problem it made are
// painted, less the pause that the check waits for.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <chrono>
#include <memory>

#include "BenchEditor.hpp"
#include "editor/ProblemMarks.hpp"
#include "livecheck/LiveCheck.hpp"

namespace {

using tambrel::livecheck::CheckedSong;
using tambrel::livecheck::LiveCheck;

constexpr qsizetype kMegabyte = 1 << 20;
constexpr qsizetype kTenKilobytes = 10 * 1024;

// A song that compiles, of about `bytes` characters: a header, envelopes,
// then channel lines with notes, lengths, commands, repeats and ties.
QString songOf(qsizetype bytes) {
  QString song = QStringLiteral(
      "#TITLE Benchmark\n#COMPOSER Tambrel\n@v0 = { 15 14 12 10 | 8 6 }\n"
      "A t150 @v0 q7\nB t150 @1 v10\nC t150\nD t150 @0 v12\n");
  for (int bar = 0; song.size() < bytes; ++bar) {
    song += QStringLiteral(
                "A l8 o4 c+8. d e- f g4 a b > c < r4 [c d e]3 ; bar %1\n"
                "B l16 o3 e g b > d < ^16 & c r8 f+ a r4 e4 g4\n"
                "C l4 o3 c e g > c <\n"
                "D l8 o0 c c+ d c c+ d c d\n")
                .arg(bar);
  }
  return song;
}

// The main window's editor with the aids installed as the program installs
// them, and the live check when it is on, its result marked as the program marks it.
struct Editor : tambrel::bench::BenchEditor {
  int checksShown = 0;
  std::size_t problemsShown = 0;

  Editor(const QString& song, bool checking) {
    const tambrel::platform::TextView view(edit);
    installAids();
    if (checking) {
      new LiveCheck(
          edit->document(),
          [] {
            return LiveCheck::Place{QStringLiteral("song.mml"), QString()};
          },
          [this, view](std::shared_ptr<const CheckedSong> checked) {
            std::vector<tambrel::editor::Problem> problems;
            for (const auto& diagnostic : checked->diagnostics) {
              problems.push_back({diagnostic.location.line, diagnostic.location.column,
                                  tambrel::editor::ProblemKind::Error,
                                  QString::fromStdString(diagnostic.message)});
            }
            tambrel::editor::showProblems(view, problems);
            problemsShown = problems.size();
            ++checksShown;
          });
    }
    show(song);
  }

  // Lets the event loop run until a check more than `shown` has been marked.
  void waitForCheck(int shown) {
    while (checksShown <= shown) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
};

// Lets the pause pass, so that a check of the text starts on its thread.
void restPastThePause() {
  QElapsedTimer rest;
  rest.start();
  while (rest.elapsed() < LiveCheck::kPause.count() + 5) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
  }
}

// Arguments: checking off (0) or on (1); keys back to back (0), or each
// after a rest past the pause (1), untimed, so that with checking on a
// check of the whole song runs on its thread while the key is typed (the
// check takes far longer than the key). Each key is a note typed and taken
// back, so that the song stays the same size, each followed by the pass of
// the event loop that paints it.
void keystrokeInAMegabyte(benchmark::State& state) {
  const bool checking = state.range(0) != 0;
  const bool rested = state.range(1) != 0;
  Editor editor(songOf(kMegabyte), checking);
  for (auto _ : state) {
    if (rested) {
      state.PauseTiming();
      restPastThePause();
      state.ResumeTiming();
    }
    editor.type(Qt::Key_C, QStringLiteral("c"));
    QApplication::processEvents();
    editor.type(Qt::Key_Backspace, QString());
    QApplication::processEvents();
  }
  state.counters["document_bytes"] = static_cast<double>(editor.edit->document()->characterCount());
}

// How long the check of the 1 MB song takes, from the end of the pause to
// its marks: on its own thread, so this is how long the marks lag, not how
// long anything waits.
void checkOfAMegabyte(benchmark::State& state) {
  Editor editor(songOf(kMegabyte), true);
  editor.waitForCheck(0);
  for (auto _ : state) {
    const int shown = editor.checksShown;
    state.PauseTiming();
    editor.type(Qt::Key_C, QStringLiteral("c"));
    restPastThePause();
    state.ResumeTiming();
    editor.waitForCheck(shown);
  }
  state.counters["problems"] = static_cast<double>(editor.problemsShown);
}

// From the keystroke that makes a problem in a 10 KB song until its mark is
// painted, less the pause: manual time, the pause taken out.
void marksOfATenKilobyteSong(benchmark::State& state) {
  Editor editor(songOf(kTenKilobytes), true);
  editor.waitForCheck(0);
  editor.edit->moveCursor(QTextCursor::End);
  bool problem = false;
  for (auto _ : state) {
    const int shown = editor.checksShown;
    QElapsedTimer clock;
    clock.start();
    // An out-of-range octave, then its removal: each a problem shown or cleared.
    if (!problem) {
      editor.type(Qt::Key_O, QStringLiteral("o"));
      editor.type(Qt::Key_9, QStringLiteral("9"));
    } else {
      editor.type(Qt::Key_Backspace, QString());
      editor.type(Qt::Key_Backspace, QString());
    }
    problem = !problem;
    editor.waitForCheck(shown);
    editor.window.repaint();
    const auto elapsed = std::chrono::nanoseconds(clock.nsecsElapsed());
    state.SetIterationTime(std::chrono::duration<double>(elapsed - LiveCheck::kPause).count());
  }
}

}  // namespace

BENCHMARK(keystrokeInAMegabyte)
    ->ArgNames({"checking", "rested"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(checkOfAMegabyte)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(marksOfATenKilobyteSong)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
