#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tambrel::mml {

// Where `#INCLUDE` looks: beside the file that includes, then in each folder
// in order.
struct IncludeSearch {
  std::vector<std::filesystem::path> directories;
};

struct IncludedFile {
  std::filesystem::path path;      // as found, for messages
  std::filesystem::path identity;  // the same file however it is named
  std::string bytes;
};

// The first candidate that is a regular file, read; only ever opened for
// reading. When there is none, or it cannot be read, the reason in `error`.
std::optional<IncludedFile> readIncludedFile(const std::string& name,
                                             const std::filesystem::path& besideDirectory,
                                             const IncludeSearch& search, std::string& error);

}  // namespace tambrel::mml
