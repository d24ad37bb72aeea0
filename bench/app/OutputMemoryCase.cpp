/*
 * Reports the memory gained while a 64 MiB compile output is shown, as a multiple of the output's
 * size, from probes in child processes. The note gives the two sizes behind the difference.
 */
#include <sstream>
#include <string>

#include "Cases.hpp"
#include "OutputProbe.hpp"

namespace tambrel::bench {

namespace {

constexpr std::size_t kOutputBytes = 64 * 1024 * 1024;
constexpr int kRuns = 3;

std::string megabytes(double bytes) {
  std::ostringstream text;
  text.precision(1);
  text << std::fixed << bytes / 1e6 << " MB";
  return text.str();
}

}  // namespace

Figure measureOutputMemory(const BenchContext& context) {
  const OutputProbeRun probed = probeOutput(context, kOutputBytes, kRuns);

  Figure figure;
  figure.what =
      "Peak memory while showing a 64 MiB compile output, above the program's size before";
  figure.floor = "the output's own size";
  figure.judgement = Judgement::SizeAtMost;
  figure.target = 6;
  figure.floorValue = static_cast<double>(kOutputBytes);
  figure.programValue = probed.highWaterMark - probed.residentBefore;
  figure.note = "median of " + std::to_string(kRuns) + " runs in a child process each; resident " +
                megabytes(probed.residentBefore) + " before the compile, high-water mark " +
                megabytes(probed.highWaterMark) + " in all";
  return figure;
}

}  // namespace tambrel::bench
