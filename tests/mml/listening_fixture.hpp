#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mml_fixture.hpp"
#include "tambrel/testing/listening.hpp"
#include "tambrel/testing/nsf_player.hpp"

// Compiled songs as a listener hears them in libgme, one voice at a time.
namespace tambrel::mml::testing {

using tambrel::testing::NesVoice;
using tambrel::testing::Recording;
using tambrel::testing::Segment;

inline constexpr double kCpu = tambrel::testing::kCpuHz;
inline constexpr double kFrame = tambrel::testing::kFrameSeconds;

// The NSF for a song that must compile cleanly.
inline std::vector<std::uint8_t> nsfOf(const std::string& mml) {
  const CompileResult result = compileText(mml);
  EXPECT_FALSE(result.hasErrors) << result.formattedDiagnostics();
  return result.nsf;
}

inline Recording hear(const std::string& mml, NesVoice voice, double seconds) {
  Recording recording = tambrel::testing::listen(nsfOf(mml), voice, seconds);
  EXPECT_EQ(recording.warning, "") << "libgme warned";
  return recording;
}

// Onsets in frames after the first one.
inline std::vector<double> onsetFrames(const std::vector<Segment>& segments) {
  std::vector<double> frames;
  for (const Segment& segment : segments) {
    frames.push_back((segment.onset - segments.front().onset) / kFrame);
  }
  return frames;
}

// Equal temperament with o4 a at 440 Hz, computed here on its own so that
// the test does not lean on the compiler's table.
inline double equalTemperedHz(int noteNumber) {
  return 440.0 * std::pow(2.0, (noteNumber - 57) / 12.0);
}

// The frequency of the timer value nearest to a note, and of its neighbour:
// the hardware's period steps, the only pitch error allowed.
struct TimerPitch {
  double hz;
  double stepHz;
};

inline TimerPitch nearestTimerPitch(int noteNumber, int divider) {
  const double ideal = equalTemperedHz(noteNumber);
  const long timer = std::lround(kCpu / (divider * ideal)) - 1;
  const double hz = kCpu / (divider * (timer + 1.0));
  const double neighbour = kCpu / (divider * (timer + 2.0));
  return {hz, hz - neighbour};
}

}  // namespace tambrel::mml::testing
