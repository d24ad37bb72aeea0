#pragma once

#include <cstddef>

// What mmlc and its sound module agree on. The call is plain C so that the
// two sides need not share a C++ runtime.
namespace tambrel::mml {

inline constexpr const char* kSoundModuleFunction = "tambrel_convert_sound";
inline constexpr std::size_t kSoundModuleSampleBytes = 4081;
inline constexpr std::size_t kSoundModuleMessageBytes = 1024;

// Converts `file` at `rate` into `bytes` (room for kSoundModuleSampleBytes),
// setting `length`; `message` (room for kSoundModuleMessageBytes) gets the
// warning, or the reason when it returns 0.
using SoundModuleFunction = int (*)(const char* file, int rate, unsigned char* bytes,
                                    std::size_t* length, char* message);

}  // namespace tambrel::mml
