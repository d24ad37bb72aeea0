// Typing into a 1 MB song: how long one keystroke takes in the editor, with
// the edit, the re-highlighting and the repaint of what shows, against the
// same editor without highlighting; and the worst case, an edit that changes
// how every line after it reads.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "BenchEditor.hpp"
#include "mmltext/MmlClassification.hpp"

namespace {

constexpr qsizetype megabyte = 1 << 20;

QString megabyteSong() {
  QString song = QStringLiteral(
      "#TITLE Benchmark\n#COMPOSER Tambrel\n@v0 = { 15 14 12 10 | 8 6 }\n"
      "@DPCM 0 = { \"kick.dmc\", 15 }\n");
  for (int bar = 0; song.size() < megabyte; ++bar) {
    song += QStringLiteral(
                "A t150 l8 o4 @v0 c+8. d e- f g4 a b > c < r4 [c d e]3 L ; bar %1\n"
                "B q6 v12 @1 k-2 e g b > d < ^16 & c %12 r f+ a ; echo\n"
                "CD o3 c2 e g | a ]2 v15\n")
                .arg(bar);
  }
  return song;
}

// The editor with the aids or without.
struct Editor : tambrel::bench::BenchEditor {
  explicit Editor(bool aids) {
    if (aids) installAids();
    show(megabyteSong());
  }
};

// Arguments: with the aids or without; and after each key, nothing more (the
// edit and its re-highlighting alone), the event loop's pass that paints what
// the key changed (a real keystroke), or a repaint of the whole window (as
// when scrolling).
void keystroke(benchmark::State& state) {
  Editor editor(state.range(0) != 0);
  const auto after = state.range(1);
  for (auto _ : state) {
    editor.type(Qt::Key_C, QStringLiteral("c"));
    if (after == 1) QApplication::processEvents();
    if (after == 2) editor.window.repaint();
  }
  state.counters["document_bytes"] = static_cast<double>(editor.edit->document()->characterCount());
}

// "/*" typed at the top turns the whole song into a comment, since no "*/"
// follows, and its removal turns it back: both re-highlight every line.
void commentOutEverything(benchmark::State& state) {
  Editor editor(true);
  QTextCursor top(editor.edit->document());
  editor.edit->setTextCursor(top);
  for (auto _ : state) {
    editor.type(Qt::Key_Slash, QStringLiteral("/"));
    editor.type(Qt::Key_Asterisk, QStringLiteral("*"));
    editor.window.repaint();
    editor.type(Qt::Key_Backspace, QString());
    editor.type(Qt::Key_Backspace, QString());
    editor.window.repaint();
  }
}

void classifyMegabyte(benchmark::State& state) {
  const QString song = megabyteSong();
  const QStringList lines = song.split(u'\n');
  for (auto _ : state) {
    tambrel::mmltext::LineContext context;
    for (const QString& line : lines) {
      auto classified = tambrel::mmltext::classifyMmlLine(line, context);
      context = classified.next;
      benchmark::DoNotOptimize(classified.spans.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * song.size());
}

}  // namespace

BENCHMARK(keystroke)
    ->ArgNames({"highlighted", "painted"})
    ->ArgsProduct({{1, 0}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(commentOutEverything)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(classifyMegabyte)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
