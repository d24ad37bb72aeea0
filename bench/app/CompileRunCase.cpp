#include <QCoreApplication>
#include <stdexcept>

#include "Cases.hpp"
#include "ChildProcess.hpp"
#include "Floors.hpp"
#include "PairTiming.hpp"
#include "ScriptFile.hpp"

namespace tambrel::bench {

Figure measureCompileRun(const BenchContext& context, LoadedProgram& program) {
  const auto script = context.folder / "print-line.sh";
  const auto song = context.folder / "one-line.mml";
  writeScript(script, "echo \"compiled $1\"\n");
  const std::string command = program.prepareCompile(script, song);
  TambrelCtrl& ctrl = program.ctrl();

  Figure figure;
  figure.what = "Compile run of a script printing one line, `compileBtn` to its return";
  figure.floor = "`/bin/sh -c` of the same command, output read, waited for";
  figure.judgement = Judgement::TimeAtMost;
  figure.target = 1.5;
  const PairTiming timing =
      timePair(context.runs, {{}, [&] { runShellAndWait(command); }},
               {[] { QCoreApplication::processEvents(); }, [&] { ctrl.compileBtn(nullptr); }});
  if (ctrl.text.textStorage().string() != QStringLiteral("compiled %1\n").arg(song.c_str()))
    throw std::runtime_error("the compile run did not show the script's line");
  figure.floorValue = timing.floorSeconds;
  figure.programValue = timing.programSeconds;
  return figure;
}

}  // namespace tambrel::bench
