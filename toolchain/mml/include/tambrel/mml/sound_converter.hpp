#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tambrel::mml {

// A sound file turned into DMC bytes, or the reason it could not be.
struct SoundConversion {
  bool converted = false;
  std::vector<std::uint8_t> bytes;  // 16n + 1 of them, at most 4081
  std::string message;              // the reason when not converted; else a warning, or empty
};

// Converts a sound file (not a raw .dmc) at a DMC rate index, 0 to 15.
using SoundConverter = std::function<SoundConversion(const std::filesystem::path& file, int rate)>;

}  // namespace tambrel::mml
