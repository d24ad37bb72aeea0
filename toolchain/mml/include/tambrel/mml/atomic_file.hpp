#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace tambrel::mml {

// Writes the whole file to a temporary file in the same folder and renames it
// over the target, so that the target is either the old file or the new one,
// never a part. Returns an empty string, or "FILE: reason" when it fails.
std::string writeFileAtomically(const std::filesystem::path& target,
                                std::span<const std::uint8_t> bytes);

}  // namespace tambrel::mml
