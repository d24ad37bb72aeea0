#pragma once

#include <filesystem>
#include <string>

namespace tambrel::bench {

// Writes a file with exactly these bytes, replacing what was there.
void writeFile(const std::filesystem::path& file, const std::string& bytes);

// Writes an executable /bin/sh script with this body.
void writeScript(const std::filesystem::path& file, const std::string& body);

}  // namespace tambrel::bench
