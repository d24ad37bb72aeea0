#include "tambrel/mml/include_file.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace tambrel::mml {
namespace {

// Far beyond any song (an NSF holds a few thousand notes a channel), and a
// bound on what a mistyped name, such as a disk image's, would cost.
constexpr std::uintmax_t kMaxIncludedBytes = 16 * 1024 * 1024;

}  // namespace

std::optional<IncludedFile> readIncludedFile(const std::string& name,
                                             const std::filesystem::path& besideDirectory,
                                             const IncludeSearch& search, std::string& error) {
  const std::filesystem::path written(name);
  std::vector<std::filesystem::path> candidates;
  if (written.is_absolute()) {
    candidates.push_back(written);
  } else {
    candidates.push_back(besideDirectory / written);
    for (const std::filesystem::path& directory : search.directories) {
      candidates.push_back(directory / written);
    }
  }
  for (const std::filesystem::path& candidate : candidates) {
    std::error_code status;
    // Only a regular file: a FIFO or a device would block or never end.
    if (!std::filesystem::is_regular_file(candidate, status)) continue;
    const std::filesystem::path shown = candidate.lexically_normal();
    if (std::filesystem::file_size(candidate, status) > kMaxIncludedBytes) {
      error = "included file '" + shown.string() + "' is larger than 16 MB";
      return std::nullopt;
    }
    std::ifstream in(candidate, std::ios::binary);
    if (!in) {
      error = "cannot read included file '" + shown.string() + "': " + std::strerror(errno);
      return std::nullopt;
    }
    IncludedFile file{shown, std::filesystem::weakly_canonical(candidate, status),
                      std::string(std::istreambuf_iterator<char>(in), {})};
    if (in.bad()) {
      error = "cannot read included file '" + shown.string() + "'";
      return std::nullopt;
    }
    return file;
  }
  error = "included file '" + name + "' is not found";
  error += written.is_absolute() ? "" : " beside the file that includes it or in a '-I' folder";
  return std::nullopt;
}

}  // namespace tambrel::mml
