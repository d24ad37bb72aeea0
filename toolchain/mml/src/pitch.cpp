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
long periodFor(int noteNumber, double clocks) {
  constexpr double kPeriodCeiling = 1e9;
  return std::lround(std::min(clocks / noteFrequency(noteNumber), kPeriodCeiling)) - 1;
}

// Worked out once: a song asks for the same few dozen notes thousands of times.
// clocks: the CPU clock over the timer's divider.
long tabledPeriod(int noteNumber, double clocks, const PeriodTable& table) {
  if (noteNumber < kLowestNote || noteNumber > kHighestNote) return periodFor(noteNumber, clocks);
  return table[static_cast<std::size_t>(noteNumber - kLowestNote)];
}

PeriodTable periodTable(double clocks) {
  PeriodTable table{};
  for (int number = kLowestNote; number <= kHighestNote; ++number) {
    table[static_cast<std::size_t>(number - kLowestNote)] = periodFor(number, clocks);
  }
  return table;
}

double cpuHz(driver::Region region) { return region == driver::Region::Pal ? kPalCpuHz : kCpuHz; }

// Each table is worked out when a song first needs it.
const PeriodTable& regionTable(driver::Region region, double divider) {
  if (region == driver::Region::Pal) {
    if (divider == 16.0) {
      static const PeriodTable palPulse = periodTable(kPalCpuHz / 16.0);
      return palPulse;
    }
    static const PeriodTable palTriangle = periodTable(kPalCpuHz / 32.0);
    return palTriangle;
  }
  if (divider == 16.0) {
    static const PeriodTable ntscPulse = periodTable(kCpuHz / 16.0);
    return ntscPulse;
  }
  static const PeriodTable ntscTriangle = periodTable(kCpuHz / 32.0);
  return ntscTriangle;
}

long regionPeriod(int noteNumber, driver::Region region, double divider) {
  return tabledPeriod(noteNumber, cpuHz(region) / divider, regionTable(region, divider));
}

// "c", "c+", "d"...: the letter on the semitone, else the one below it raised.
std::string semitoneName(int semitone) {
  for (const NoteLetter& note : noteLetters()) {
    if (note.semitone == semitone) return std::string(1, note.letter);
  }
  return semitoneName(semitone - 1) + "+";
}

}  // namespace

long pulsePeriod(int noteNumber, driver::Region region) {
  return regionPeriod(noteNumber, region, 16.0);
}

long trianglePeriod(int noteNumber, driver::Region region) {
  return regionPeriod(noteNumber, region, 32.0);
}

std::string noteName(int noteNumber) {
  if (noteNumber < 0) return "number " + std::to_string(noteNumber);
  std::string name = "o";
  name += std::to_string(noteNumber / 12);
  name += " ";
  return name + semitoneName(noteNumber % 12);
}

}  // namespace tambrel::mml
