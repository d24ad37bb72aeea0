#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Music_Emu;

namespace tambrel::testing {

// The voices as libgme numbers them for an NSF without expansion chips.
enum class NesVoice : int { Pulse1 = 0, Pulse2 = 1, Triangle = 2, Noise = 3, Dpcm = 4 };

inline constexpr double kCpuHz = 39375000.0 / 22.0;
inline constexpr double kFrameSeconds = 29780.5 / kCpuHz;
// libgme calls play every header play period: for our NSF files 16639 us,
// 0.27 us short of the real frame, which adds up to a frame in 17 minutes.
inline constexpr double kPlayPeriodSeconds = 16639e-6;

// Mono sound of one voice, as libgme renders it with a flat equalizer.
struct Recording {
  std::vector<float> samples;  // full scale is 1.0
  int sampleRate = 0;
  double start = 0;     // the song's time at samples[0], in seconds
  std::string warning;  // gme_warning after playing; empty when libgme had nothing to say

  double seconds(std::size_t index) const {
    return start + static_cast<double>(index) / sampleRate;
  }
  std::size_t index(double seconds) const;
};

struct TrackInfo {
  std::string title, artist, copyright;
  std::string song;             // the track's own name, when the file gives one
  int lengthMilliseconds = -1;  // -1 when the file gives none
};

// One NSF file opened in libgme. Throws std::runtime_error with libgme's
// reason when the data is not a file that libgme plays.
class NsfPlayer {
 public:
  // libgme resamples with a 16-bit fixed-point ratio of sample rate to CPU
  // clock; at 48000 Hz that ratio is off by 2.2e-4, which would show as a pitch
  // error. At 48666 Hz it is exact to 1e-8.
  static constexpr int kSampleRate = 48666;

  // Plays `track` of the file, counted from 0.
  explicit NsfPlayer(const std::vector<std::uint8_t>& nsf, int track = 0);
  ~NsfPlayer();
  NsfPlayer(const NsfPlayer&) = delete;
  NsfPlayer& operator=(const NsfPlayer&) = delete;

  // Starts the song from its beginning and renders `seconds` of `voice` alone.
  Recording listen(NesVoice voice, double seconds);
  // The same from `fromMilliseconds` on: libgme runs the song up to there
  // without rendering it, which is quick, so a long song's end can be heard.
  Recording listenFrom(NesVoice voice, int fromMilliseconds, double seconds);
  // Every voice at once, as a listener hears the song.
  Recording listenAll(double seconds);
  TrackInfo info() const;
  int trackCount() const;

 private:
  Recording render(int muteMask, int fromMilliseconds, double seconds);

  struct EmuDeleter {
    void operator()(Music_Emu* emu) const;
  };
  std::vector<std::uint8_t> data_;
  int track_ = 0;
  std::unique_ptr<Music_Emu, EmuDeleter> emu_;
};

// Convenience: open, listen to one voice, close.
Recording listen(const std::vector<std::uint8_t>& nsf, NesVoice voice, double seconds);

}  // namespace tambrel::testing
