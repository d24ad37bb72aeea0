/*
 * Runs the memory probe several times on one prepared output and answers the median of each value.
 * The script, its output and the song are written once, and every run starts a new child, so no
 * run inherits memory from the one before. The child answers with one line of five numbers, read
 * in the order in which the probe prints them.
 */
#include "OutputProbe.hpp"

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChildProcess.hpp"
#include "PairTiming.hpp"
#include "SampleText.hpp"
#include "ScriptFile.hpp"
#include "tambrel/common/shell_word.hpp"

namespace tambrel::bench {
namespace {

OutputProbeRun runProbe(const BenchContext& context, const std::filesystem::path& script,
                        const std::filesystem::path& song, std::size_t bytes) {
  const std::filesystem::path home = context.folder / "memory-home";
  std::filesystem::create_directories(home / ".config");
  ChildProcess child({context.outputMemoryProbe, script.string(), song.string()},
                     {"QT_QPA_PLATFORM=offscreen", "LANG=C.UTF-8", "HOME=" + home.string(),
                      "XDG_CONFIG_HOME=" + (home / ".config").string()});
  // The pipe is read to its end before the wait below, so the child cannot block on a full pipe
  // while the parent waits for it.
  std::istringstream answer(child.readOutput());
  long long before = 0;
  long long peak = 0;
  long long shown = 0;
  OutputProbeRun run;
  answer >> before >> peak >> shown >> run.compileSeconds >> run.longestStretchSeconds;
  // The probe counts characters and the caller asked for bytes, so the two agree only while the
  // output has one byte to a character.
  if (child.wait() != 0 || shown != static_cast<long long>(bytes))
    throw std::runtime_error("the memory probe did not show the whole output");
  run.residentBefore = static_cast<double>(before);
  run.highWaterMark = static_cast<double>(peak);
  return run;
}

}  // namespace

OutputProbeRun probeOutput(const BenchContext& context, std::size_t bytes, int runs) {
  const auto outputFile = context.folder / "probed-output.txt";
  const auto script = context.folder / "print-probed-output.sh";
  const auto song = context.folder / "probed.mml";
  writeFile(outputFile, compileOutput(bytes));
  writeScript(script, "cat " + shellWord(outputFile.string()) + "\n");
  writeFile(song, mmlSong(2000));

  std::vector<double> before, peaks, compiles, stretches;
  for (int run = 0; run < runs; ++run) {
    const OutputProbeRun measured = runProbe(context, script, song, bytes);
    before.push_back(measured.residentBefore);
    peaks.push_back(measured.highWaterMark);
    compiles.push_back(measured.compileSeconds);
    stretches.push_back(measured.longestStretchSeconds);
  }
  std::filesystem::remove(outputFile);
  // Each median is taken on its own, so the four values may come from different runs.
  return {median(before), median(peaks), median(compiles), median(stretches)};
}

}  // namespace tambrel::bench
