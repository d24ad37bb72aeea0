#include "Cases.hpp"
#include "ChildProcess.hpp"
#include "Floors.hpp"
#include "PairTiming.hpp"
#include "SampleText.hpp"
#include "ScriptFile.hpp"

namespace tambrel::bench {

Figure measureCompileRun(const BenchContext& context, LoadedProgram&) {
  const auto script = context.folder / "print-line.sh";
  const auto song = context.folder / "one-line.mml";
  writeScript(script, "echo \"compiled $1\"\n");
  writeFile(song, mmlSong(2000));
  const std::string command = shellWord(script) + " " + shellWord(song);

  Figure figure;
  figure.what = "Compile run of a script printing one line, `compileBtn` to its return";
  figure.floor = "`/bin/sh -c` of the same command, output read, waited for";
  figure.judgement = Judgement::TimeAtMost;
  figure.target = 1.5;
  figure.floorValue = timeAlone(context.runs, {{}, [&] { runShellAndWait(command); }});
  figure.note = "the compile run is not on main yet";
  return figure;
}

}  // namespace tambrel::bench
