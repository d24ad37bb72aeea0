#include <QCoreApplication>

#include "Cases.hpp"
#include "ChildProcess.hpp"
#include "FloorView.hpp"
#include "Floors.hpp"
#include "PairTiming.hpp"
#include "SampleText.hpp"
#include "ScriptFile.hpp"

namespace tambrel::bench {

namespace {
constexpr std::size_t kOutputBytes = 10 * 1024 * 1024;
}

Figure measureResultView(const BenchContext& context, LoadedProgram& program) {
  const auto outputFile = context.folder / "ten-megabytes.txt";
  writeFile(outputFile, compileOutput(kOutputBytes));
  const std::string command = "cat " + shellWord(outputFile);
  std::unique_ptr<QPlainTextEdit> floorView = floorViewLike(*program.ctrl().text.widget());

  Figure figure;
  figure.what = "Showing a 10 MiB compile output in the result view";
  figure.floor = "the same `cat` through `/bin/sh -c`, drained, then `setPlainText` of the text";
  figure.judgement = Judgement::TimeAtMost;
  figure.target = 1.3;
  const TimedOperation floor{[&] { floorView->clear(); },
                             [&] {
                               const std::string bytes = shellOutput(command);
                               showPlainText(*floorView, QString::fromUtf8(bytes));
                             }};
  figure.floorValue = timeAlone(context.runs, floor);
  figure.note = "the compile run is not on main yet";
  return figure;
}

}  // namespace tambrel::bench
