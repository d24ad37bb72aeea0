#pragma once

#include <string>

#include "tambrel/driver/song.hpp"
#include "tambrel/mml/command_table.hpp"

namespace tambrel::mml {

inline constexpr double kCpuHz = 1789773.0;
inline constexpr double kPalCpuHz = 1662607.0;
inline constexpr Range kPulsePeriodRange{8, 2047};
inline constexpr Range kTrianglePeriodRange{2, 2047};
inline constexpr int kNoiseNoteCount = 16;  // o0 c to o1 d+

// 440 x 2^((number - 57) / 12): `o4 a` is 440 Hz.
double noteFrequency(int noteNumber);

// The timer period nearest to the note: round(CPU / (16 f)) - 1 on pulse,
// round(CPU / (32 f)) - 1 on triangle, at the region's CPU clock.
long pulsePeriod(int noteNumber, driver::Region region = driver::Region::Ntsc);
long trianglePeriod(int noteNumber, driver::Region region = driver::Region::Ntsc);

// "o4 a+", or the bare number for a note below o0 c.
std::string noteName(int noteNumber);

}  // namespace tambrel::mml
