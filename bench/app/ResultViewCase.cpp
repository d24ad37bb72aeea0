/*
 * Measures how long the program takes to show a large compile output against a floor that does the
 * same work with a bare view. Both sides start the same shell command, whose script only prints a
 * file written beforehand, so generating the text is never timed. Each side empties its view in
 * the untimed preparation, so every run fills an empty one. After the paired runs the length of
 * the shown text is checked, and then the floor's two parts are timed separately for the note.
 */
#include <QCoreApplication>
#include <cstdio>
#include <stdexcept>

#include "Cases.hpp"
#include "ChildProcess.hpp"
#include "FloorView.hpp"
#include "Floors.hpp"
#include "PairTiming.hpp"
#include "SampleText.hpp"
#include "ScriptFile.hpp"
#include "tambrel/common/shell_word.hpp"

namespace tambrel::bench {

namespace {
// Exactly 131072 lines of 80 bytes, so the text ends on a whole line.
constexpr std::size_t kOutputBytes = 10 * 1024 * 1024;
}

Figure measureResultView(const BenchContext& context, LoadedProgram& program) {
  const auto outputFile = context.folder / "ten-mebibytes.txt";
  const auto script = context.folder / "print-ten-mebibytes.sh";
  const auto song = context.folder / "small.mml";
  writeFile(outputFile, compileOutput(kOutputBytes));
  writeScript(script, "cat " + shellWord(outputFile.string()) + "\n");
  const std::string command = program.prepareCompile(script, song);
  TambrelCtrl& ctrl = program.ctrl();
  platform::TextStorage result = ctrl.text.textStorage();
  std::unique_ptr<QPlainTextEdit> floorView = floorViewLike(*ctrl.text.widget());

  Figure figure;
  figure.what = "Showing a 10 MiB compile output in the result view, `compileBtn` to its return";
  figure.floor = "the same script through `/bin/sh -c`, drained, then `setPlainText` of its text";
  figure.judgement = Judgement::TimeAtMost;
  figure.target = 1.3;
  const TimedOperation floor{[&] { floorView->clear(); },
                             [&] {
                               const std::string bytes = shellOutput(command);
                               showPlainText(*floorView, QString::fromUtf8(bytes));
                             }};
  const TimedOperation compile{[&] { result.setString(QString()); },
                               [&] {
                                 // Events the press leaves queued are handled inside the timed
                                 // part, so their cost counts as the program's.
                                 ctrl.compileBtn(nullptr);
                                 QCoreApplication::processEvents();
                               }};
  const PairTiming timing = timePair(context.runs, floor, compile);
  // The text is ASCII, so its length in UTF-16 units equals its bytes. The view is cleared before
  // each press, so this tests the last compile's output.
  if (result.string().size() != static_cast<qsizetype>(kOutputBytes))
    throw std::runtime_error("the result view does not hold the whole output");
  figure.take(timing);

  // The floor's two parts by themselves, for the stricter reading: the
  // program's time less the script's, against setPlainText alone.
  const QString text = QString::fromStdString(compileOutput(kOutputBytes));
  const double drain = timeAlone(context.runs, {{}, [&] { shellOutput(command); }});
  // The text is already a QString here, so this time leaves out the UTF-8 conversion that the
  // floor above includes.
  const double setPlainText = timeAlone(
      context.runs, {[&] { floorView->clear(); }, [&] { showPlainText(*floorView, text); }});
  char note[240];
  // With the program at 150 ms, the script at 50 ms and setPlainText at 80 ms, this reports 100 ms
  // and 1.25 ×.
  std::snprintf(note, sizeof note,
                "`setPlainText` alone: %.2f ms; running and draining the script alone: %.2f ms; "
                "the program's time less the script's: %.2f ms, %.2f × `setPlainText` alone",
                setPlainText * 1e3, drain * 1e3, (timing.programSeconds - drain) * 1e3,
                (timing.programSeconds - drain) / setPlainText);
  figure.note = note;
  return figure;
}

}  // namespace tambrel::bench
