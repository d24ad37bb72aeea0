#pragma once

#include <filesystem>
#include <string_view>

namespace tambrel::testing {

// A fresh folder of its own under the system's temporary folder (mkdtemp),
// removed with everything in it when it goes out of scope.
class TemporaryFolder {
 public:
  // The folder's name is the prefix and six random characters. Throws
  // std::system_error when no folder can be made.
  explicit TemporaryFolder(std::string_view prefix = "tambrel-");
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace tambrel::testing
