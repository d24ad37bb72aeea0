#pragma once

#include <filesystem>
#include <string>

namespace tambrel::bench {

// What every measured case needs: where to put its files, how many runs to
// take the median of, and the helper programs built beside the benchmark.
struct BenchContext {
  std::filesystem::path folder;
  int runs = 7;
  std::string streamWriter;
  std::string minimalWindow;
  std::string startUpProbe;
  std::string outputMemoryProbe;
};

}  // namespace tambrel::bench
