#include <sstream>
#include <stdexcept>
#include <vector>

#include "Cases.hpp"
#include "ChildProcess.hpp"
#include "PairTiming.hpp"
#include "SampleText.hpp"
#include "ScriptFile.hpp"
#include "tambrel/common/shell_word.hpp"

namespace tambrel::bench {

namespace {

constexpr std::size_t kOutputBytes = 64 * 1024 * 1024;
constexpr int kRuns = 3;

struct MemoryRun {
  double before = 0;
  double peak = 0;
};

MemoryRun runProbe(const BenchContext& context, const std::filesystem::path& script,
                   const std::filesystem::path& song) {
  const std::filesystem::path home = context.folder / "memory-home";
  std::filesystem::create_directories(home / ".config");
  ChildProcess child({context.outputMemoryProbe, script.string(), song.string()},
                     {"QT_QPA_PLATFORM=offscreen", "LANG=C.UTF-8", "HOME=" + home.string(),
                      "XDG_CONFIG_HOME=" + (home / ".config").string()});
  std::istringstream answer(child.readOutput());
  long long before = 0;
  long long peak = 0;
  long long shown = 0;
  answer >> before >> peak >> shown;
  if (child.wait() != 0 || shown != static_cast<long long>(kOutputBytes))
    throw std::runtime_error("the memory probe did not show the whole output");
  return {static_cast<double>(before), static_cast<double>(peak)};
}

std::string megabytes(double bytes) {
  std::ostringstream text;
  text.precision(1);
  text << std::fixed << bytes / 1e6 << " MB";
  return text.str();
}

}  // namespace

Figure measureOutputMemory(const BenchContext& context) {
  const auto outputFile = context.folder / "sixty-four-mebibytes.txt";
  const auto script = context.folder / "print-sixty-four-mebibytes.sh";
  const auto song = context.folder / "memory.mml";
  writeFile(outputFile, compileOutput(kOutputBytes));
  writeScript(script, "cat " + shellWord(outputFile.string()) + "\n");
  writeFile(song, mmlSong(2000));

  std::vector<double> before;
  std::vector<double> peaks;
  for (int run = 0; run < kRuns; ++run) {
    const MemoryRun measured = runProbe(context, script, song);
    before.push_back(measured.before);
    peaks.push_back(measured.peak);
  }
  std::filesystem::remove(outputFile);

  Figure figure;
  figure.what =
      "Peak memory while showing a 64 MiB compile output, above the program's size before";
  figure.floor = "the output's own size";
  figure.judgement = Judgement::SizeAtMost;
  figure.target = 6;
  figure.floorValue = static_cast<double>(kOutputBytes);
  figure.programValue = median(peaks) - median(before);
  figure.note = "median of " + std::to_string(kRuns) + " runs in a child process each; resident " +
                megabytes(median(before)) + " before the compile, high-water mark " +
                megabytes(median(peaks)) + " in all";
  return figure;
}

}  // namespace tambrel::bench
