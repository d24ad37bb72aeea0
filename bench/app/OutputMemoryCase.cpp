#include "Cases.hpp"

namespace tambrel::bench {

namespace {
constexpr double kOutputBytes = 64.0 * 1024 * 1024;
}

Figure measureOutputMemory(const BenchContext&) {
  Figure figure;
  figure.what = "Peak memory while showing a 64 MiB compile output";
  figure.floor = "the output's own size";
  figure.judgement = Judgement::SizeAtMost;
  figure.target = 6;
  figure.floorValue = kOutputBytes;
  figure.note = "the compile run is not on main yet";
  return figure;
}

}  // namespace tambrel::bench
