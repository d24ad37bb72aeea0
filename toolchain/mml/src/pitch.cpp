#include "tambrel/mml/pitch.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace tambrel::mml {

double noteFrequency(int noteNumber) { return 440.0 * std::exp2((noteNumber - 57) / 12.0); }

namespace {

// Every note a song can name: octaves 0 to 7 with a transpose of up to 48
// semitones either way.
constexpr int kLowestNote = -48;
constexpr int kHighestNote = 7 * 12 + 11 + 48;
using PeriodTable = std::array<long, kHighestNote - kLowestNote + 1>;

// Held below a ceiling: the period of a note far below every range (a
// thousand flats) passes what a long holds, or is infinite.
long periodFor(int noteNumber, double divider) {
  constexpr double kPeriodCeiling = 1e9;
  return std::lround(std::min(kCpuHz / (divider * noteFrequency(noteNumber)), kPeriodCeiling)) - 1;
}

// Worked out once: a song asks for the same few dozen notes thousands of times.
long tabledPeriod(int noteNumber, double divider, const PeriodTable& table) {
  if (noteNumber < kLowestNote || noteNumber > kHighestNote) return periodFor(noteNumber, divider);
  return table[static_cast<std::size_t>(noteNumber - kLowestNote)];
}

PeriodTable periodTable(double divider) {
  PeriodTable table{};
  for (int number = kLowestNote; number <= kHighestNote; ++number) {
    table[static_cast<std::size_t>(number - kLowestNote)] = periodFor(number, divider);
  }
  return table;
}

// "c", "c+", "d"...: the letter on the semitone, else the one below it raised.
std::string semitoneName(int semitone) {
  for (const NoteLetter& note : noteLetters()) {
    if (note.semitone == semitone) return std::string(1, note.letter);
  }
  return semitoneName(semitone - 1) + "+";
}

}  // namespace

long pulsePeriod(int noteNumber) {
  static const PeriodTable table = periodTable(16.0);
  return tabledPeriod(noteNumber, 16.0, table);
}

long trianglePeriod(int noteNumber) {
  static const PeriodTable table = periodTable(32.0);
  return tabledPeriod(noteNumber, 32.0, table);
}

std::string noteName(int noteNumber) {
  if (noteNumber < 0) return "number " + std::to_string(noteNumber);
  std::string name = "o";
  name += std::to_string(noteNumber / 12);
  name += " ";
  return name + semitoneName(noteNumber % 12);
}

}  // namespace tambrel::mml
