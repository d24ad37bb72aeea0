#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace tambrel::dmc {

// Writes the bytes to a temporary file in the same folder, then renames it over
// the path, so the path holds either its old content or all of the new.
// Returns an empty string on success, else "PATH: reason".
std::string writeFileAtomically(const std::filesystem::path& path,
                                std::span<const std::uint8_t> bytes);

}  // namespace tambrel::dmc
