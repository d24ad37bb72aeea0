#include "tambrel/mml/pitch.hpp"

#include <array>
#include <cmath>

namespace tambrel::mml {

double noteFrequency(int noteNumber) { return 440.0 * std::exp2((noteNumber - 57) / 12.0); }

long pulsePeriod(int noteNumber) {
  return std::lround(kCpuHz / (16.0 * noteFrequency(noteNumber))) - 1;
}

long trianglePeriod(int noteNumber) {
  return std::lround(kCpuHz / (32.0 * noteFrequency(noteNumber))) - 1;
}

std::string noteName(int noteNumber) {
  static constexpr std::array<const char*, 12> kNames = {"c",  "c+", "d",  "d+", "e",  "f",
                                                         "f+", "g",  "g+", "a",  "a+", "b"};
  if (noteNumber < 0) return "number " + std::to_string(noteNumber);
  return "o" + std::to_string(noteNumber / 12) + " " +
         kNames[static_cast<std::size_t>(noteNumber % 12)];
}

}  // namespace tambrel::mml
