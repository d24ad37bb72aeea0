/*
 * Times twenty presses of compileBtn on a one-line script against twenty safe saves, each followed
 * by a direct shell run of the same command. Afterwards the text on show is compared with the
 * script's line, so that a compile that did nothing cannot pass for a fast one. A last timing of
 * the shell alone goes into the note and does not affect the judgement.
 */
#include <QCoreApplication>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "Cases.hpp"
#include "ChildProcess.hpp"
#include "Floors.hpp"
#include "PairTiming.hpp"
#include "ScriptFile.hpp"

namespace tambrel::bench {
namespace {

// One compile lasts a few milliseconds, which the machine's other work moves by
// as much; a sample of many back to back is steadier (the view's paints of
// them are handled, untimed, before the next sample).
constexpr int kCompilesASample = 20;

std::string contentOf(const std::filesystem::path& file) {
  std::ifstream input(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

void repeated(const std::function<void()>& operation) {
  for (int i = 0; i < kCompilesASample; ++i) operation();
}

}  // namespace

Figure measureCompileRun(const BenchContext& context, LoadedProgram& program) {
  const auto script = context.folder / "print-line.sh";
  const auto song = context.folder / "one-line.mml";
  writeScript(script, "echo \"compiled $1\"\n");
  const std::string command = program.prepareCompile(script, song);
  // Read after prepareCompile, so that the floor saves the text the song holds once the program is
  // set up for it.
  const std::string text = contentOf(song);
  TambrelCtrl& ctrl = program.ctrl();

  Figure figure;
  figure.what = "Compile run of a script printing one line, `compileBtn` to its return (20 runs)";
  figure.floor =
      "the song's text saved safely (temporary file, `fsync`, `rename`), then `/bin/sh -c` of "
      "the same command, output read, waited for";
  figure.judgement = Judgement::TimeAtMost;
  // The program may take a tenth longer than the floor: against a floor sample of 50 ms, up to 55
  // ms passes.
  figure.target = 1.1;
  const PairTiming timing = timePair(context.runs,
                                     {{},
                                      [&] {
                                        repeated([&] {
                                          replaceFileSafely(song, text);
                                          runShellAndWait(command);
                                        });
                                      }},
                                     {[] { QCoreApplication::processEvents(); },
                                      [&] { repeated([&] { ctrl.compileBtn(nullptr); }); }});
  // Equality with a single line also shows that each compile replaced the output of the one
  // before; twenty lines in a row would fail here.
  if (ctrl.text.textStorage().string() != QStringLiteral("compiled %1\n").arg(song.c_str()))
    throw std::runtime_error("the compile run did not show the script's line");
  figure.take(timing);
  const double shellAlone =
      timeAlone(context.runs, {{}, [&] { repeated([&] { runShellAndWait(command); }); }});
  char note[200];
  std::snprintf(note, sizeof note,
                "against the shell's run alone, without the save that every compile does "
                "first: %.2f ms, %.2f ×",
                shellAlone * 1e3 / kCompilesASample, timing.programSeconds / shellAlone);
  // Only the printed time is divided by the number of compiles: a sample of 0.06 s gives 0.06 ×
  // 1000 / 20 = 3.00 ms. The ratio needs no division, because both of its sides cover twenty runs.
  figure.note = note;
  return figure;
}

}  // namespace tambrel::bench
