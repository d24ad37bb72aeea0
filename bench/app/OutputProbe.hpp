#pragma once

#include <cstddef>
#include <filesystem>

#include "BenchContext.hpp"

namespace tambrel::bench {

// What the output memory probe saw of one compile in a process of its own.
struct OutputProbeRun {
  double residentBefore = 0;  // bytes
  double highWaterMark = 0;   // bytes, of the whole process
  double compileSeconds = 0;  // compileBtn to its return
  // The longest the event loop went without turning meanwhile: while it
  // does not turn, the program neither paints nor takes input.
  double longestStretchSeconds = 0;
};

// Medians over several probes, each compiling a script that cats an output
// of this many bytes (diagnostic lines, as SampleText makes them).
OutputProbeRun probeOutput(const BenchContext& context, std::size_t bytes, int runs);

}  // namespace tambrel::bench
