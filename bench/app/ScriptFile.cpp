/*
 * Writes the benchmarks' files and scripts, throwing when the bytes cannot be written.
 */
#include "ScriptFile.hpp"

#include <fstream>
#include <stdexcept>

namespace tambrel::bench {

void writeFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream output(file, std::ios::binary | std::ios::trunc);
  output.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing here also reports a failed open.
  if (!output.flush()) throw std::runtime_error("cannot write " + file.string());
}

void writeScript(const std::filesystem::path& file, const std::string& body) {
  writeFile(file, "#!/bin/sh\n" + body);
  // This replaces the mode: the owner may run it, others get nothing.
  std::filesystem::permissions(file, std::filesystem::perms::owner_all);
}

}  // namespace tambrel::bench
