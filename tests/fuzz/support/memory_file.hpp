#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace tambrel::fuzz {

// A file that lives in memory only, for code that takes a path: each fuzz
// input is written to it whole, and path() opens it afresh from the start.
class MemoryFile {
 public:
  MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile();

  // Replaces the whole content; aborts when the system refuses, since a fuzz
  // run that silently tests an empty file finds nothing.
  void assign(std::span<const std::uint8_t> bytes);
  const std::filesystem::path& path() const { return path_; }

 private:
  int descriptor_;
  std::filesystem::path path_;
};

}  // namespace tambrel::fuzz
