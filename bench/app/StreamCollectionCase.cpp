#include "Cases.hpp"
#include "ChildProcess.hpp"
#include "Floors.hpp"
#include "PairTiming.hpp"

namespace tambrel::bench {

namespace {
constexpr int kMebibytesEach = 64;
}

Figure measureStreamCollection(const BenchContext& context) {
  const std::string oneStream =
      shellWord(context.streamWriter) + " one " + std::to_string(2 * kMebibytesEach);

  Figure figure;
  figure.what =
      "Collecting 64 MiB of standard output and 64 MiB of standard error, "
      "interleaved 4 KiB writes";
  figure.floor = "one reader draining one 128 MiB stream through a pipe";
  figure.judgement = Judgement::ThroughputAtLeast;
  figure.target = 0.5;
  figure.bytes = 2.0 * kMebibytesEach * 1024 * 1024;
  figure.floorValue = timeAlone(context.runs, {{}, [&] { drainShellOutput(oneStream); }});
  figure.note = "the process layer is not on main yet";
  return figure;
}

}  // namespace tambrel::bench
