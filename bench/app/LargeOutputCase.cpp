/*
 * Reports how much memory the program gains while a 200 MB compile output arrives, as a multiple
 * of that output's size. The probe runs in child processes, and its compile time and longest event
 * loop stretch go into the note without being judged.
 */
#include <cstdio>
#include <string>

#include "Cases.hpp"
#include "OutputProbe.hpp"

namespace tambrel::bench {

namespace {

constexpr std::size_t kOutputBytes = 200'000'000;
constexpr int kRuns = 3;

}  // namespace

Figure measureLargeOutput(const BenchContext& context) {
  const OutputProbeRun probed = probeOutput(context, kOutputBytes, kRuns);

  Figure figure;
  figure.what =
      "Peak memory while a 200 MB compile output arrives and shows, above the program's size "
      "before";
  figure.floor = "the output's own size";
  figure.judgement = Judgement::SizeAtMost;
  figure.target = 6;
  figure.floorValue = static_cast<double>(kOutputBytes);
  // A difference of two medians, each taken over all the runs. At the target of 6 the growth may
  // reach 1.2 GB.
  figure.programValue = probed.highWaterMark - probed.residentBefore;
  char note[320];
  std::snprintf(note, sizeof note,
                "median of %d runs in a child process each; `compileBtn` to its return: %.2f s; "
                "the longest the event loop went meanwhile without a turn (no painting, no "
                "input): %.0f ms; high-water mark %.1f MB in all",
                kRuns, probed.compileSeconds, probed.longestStretchSeconds * 1e3,
                probed.highWaterMark / 1e6);
  figure.note = note;
  return figure;
}

}  // namespace tambrel::bench
