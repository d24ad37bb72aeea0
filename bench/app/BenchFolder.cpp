/*
 * Makes a uniquely named folder under the system's temporary directory, and deletes the whole tree
 * when the object goes.
 */
#include "BenchFolder.hpp"

#include <stdlib.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace tambrel::bench {

BenchFolder::BenchFolder() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "tambrel-app-bench-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so pattern is the real path only once it
  // has succeeded.
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  path_ = pattern;
}

BenchFolder::~BenchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace tambrel::bench
