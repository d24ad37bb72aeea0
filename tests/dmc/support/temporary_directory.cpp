/*
 * Makes a uniquely named directory on construction and deletes it with its contents on
 * destruction.
 */
#include "temporary_directory.hpp"

#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace tambrel::dmc::test {

TemporaryDirectory::TemporaryDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tambrel-dmc-XXXXXX").string();
  // mkdtemp() overwrites the six X's in place, so pattern holds the real name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  // Tests take permissions away; give them back so everything can go.
  std::error_code ignored;
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  // The error_code overload is used because an exception leaving a destructor would end the
  // program.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace tambrel::dmc::test
