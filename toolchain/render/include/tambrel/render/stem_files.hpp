#pragma once

#include <array>
#include <filesystem>
#include <string_view>

namespace tambrel::render {

// What one WAV file holds: every channel, or one alone.
enum class Part { Mix, Pulse1, Pulse2, Triangle, Noise, Dpcm };
inline constexpr std::array kStemParts = {Part::Pulse1, Part::Pulse2, Part::Triangle, Part::Noise,
                                          Part::Dpcm};

// "pulse1", "pulse2", "triangle", "noise", "dpcm"; "mix" for the mix.
std::string_view partName(Part part);

// Where a part goes beside the mix: "song.wav" gives "song-pulse1.wav" and so on,
// and the mix itself.
std::filesystem::path partFile(const std::filesystem::path& mixFile, Part part);

}  // namespace tambrel::render
