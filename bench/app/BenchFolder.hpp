#pragma once

#include <filesystem>

namespace tambrel::bench {

// A temporary folder for one run of the benchmarks, removed with everything in it.
class BenchFolder {
 public:
  BenchFolder();
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  ~BenchFolder();

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace tambrel::bench
