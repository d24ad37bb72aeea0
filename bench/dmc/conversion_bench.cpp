// Times converting a 10-second 44.1 kHz stereo WAV into a DMC sample against
// libsndfile alone reading the same file, in one run, as medians of several.
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "tambrel/dmc/converter.hpp"
#include "tambrel/testing/temporary_folder.hpp"

namespace {

constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;
constexpr int kSeconds = 10;
constexpr int kRuns = 9;

// Writes 441,000 frames of test sound. The left channel is a 90 Hz tone that decays and restarts
// every half second, the right a steady 440 Hz tone; both peak below 1.0, so nothing clips in the
// 16-bit file.
void writeStereoWav(const std::filesystem::path& file) {
  SF_INFO info{};
  info.samplerate = kSampleRate;
  info.channels = kChannels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
  if (sound == nullptr) throw std::runtime_error(file.string() + ": " + sf_strerror(nullptr));
  std::vector<float> frames(static_cast<std::size_t>(kSampleRate * kSeconds * kChannels));
  for (std::size_t i = 0; i < frames.size() / kChannels; ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    // Seconds since the last half-second mark: t = 1.3 gives 0.3. The decay is down to exp(-6),
    // about 0.0025, when it restarts, and 90 Hz fits 45 whole cycles in the half second, so the
    // sine is back at phase zero there.
    const double beat = std::fmod(t, 0.5);
    frames[i * 2] =
        static_cast<float>(0.3 * std::exp(-12 * beat) * std::sin(2 * std::numbers::pi * 90 * t));
    frames[i * 2 + 1] = static_cast<float>(0.2 * std::sin(2 * std::numbers::pi * 440 * t));
  }
  // Counts frames, not samples: 882,000 floats are 441,000 stereo frames.
  sf_writef_float(sound, frames.data(), static_cast<sf_count_t>(frames.size() / kChannels));
  sf_close(sound);
}

// The whole file as float frames, as any libsndfile reader would take it.
void readWithSndfile(const std::filesystem::path& file) {
  SF_INFO info{};
  SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
  if (sound == nullptr) throw std::runtime_error(file.string() + ": " + sf_strerror(nullptr));
  // sf_open has filled info from the file's header, so the buffer is sized by the file and not by
  // the constants above.
  std::vector<float> frames(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_float(sound, frames.data(), info.frames);
  sf_close(sound);
}

double medianMilliseconds(const std::function<void()>& work) {
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  // With nine runs, index 9 / 2 = 4 is the fifth smallest time, a true middle that one slow run
  // cannot shift far.
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  const tambrel::testing::TemporaryFolder folder("tambrel-dmc-bench-");
  const auto wav = folder / "ten-seconds.wav";
  writeStereoWav(wav);
  // One untimed pass of each so the file sits in the page cache for all of them.
  readWithSndfile(wav);

  const double readMs = medianMilliseconds([&] { readWithSndfile(wav); });
  std::printf("10 s 44.1 kHz stereo 16-bit WAV, median of %d runs\n", kRuns);
  std::printf("  libsndfile reading it whole:    %8.2f ms\n", readMs);
  for (const int rate : {15, 0}) {
    // An untimed conversion first: it surfaces a failure, which the timed calls would discard, and
    // supplies the seconds printed below.
    const auto probe = tambrel::dmc::convertSoundFile(wav, rate);
    if (!probe) throw std::runtime_error(probe.error);
    const double convertMs =
        medianMilliseconds([&] { (void)tambrel::dmc::convertSoundFile(wav, rate); });
    // The factor is conversion over plain read, so 30 ms against 10 ms prints 3.0 x.
    std::printf(
        "  converting at rate %2d:          %8.2f ms  (%.1f x the read; keeps %.3f s of input)\n",
        rate, convertMs, convertMs / readMs, probe.sample->seconds);
  }
  return 0;
}
