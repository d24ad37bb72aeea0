/*
 * Samples each channel's signal at the frame times and writes the values through libsndfile as one
 * interleaved block.
 */
#include "sound_file_writer.hpp"

#include <sndfile.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace tambrel::dmc::test {

void writeSoundFile(const std::filesystem::path& file, const SoundFormat& format, int sampleRate,
                    double seconds, const std::vector<Signal>& channels) {
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = static_cast<int>(channels.size());
  info.format = format.format;
  SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
  if (sound == nullptr) {
    // With no handle to ask, the null argument fetches the reason for the failed open.
    throw std::runtime_error(file.string() + ": " + sf_strerror(nullptr));
  }
  // Rounding keeps a product just below a whole number from losing a frame.
  const auto frames = static_cast<std::size_t>(std::lround(seconds * sampleRate));
  std::vector<float> interleaved(frames * channels.size());
  for (std::size_t frame = 0; frame < frames; ++frame) {
    const double time = static_cast<double>(frame) / sampleRate;
    for (std::size_t channel = 0; channel < channels.size(); ++channel) {
      // Frames lie one after another: with two channels, frame 3 of channel 1 goes to index 7.
      interleaved[frame * channels.size() + channel] = static_cast<float>(channels[channel](time));
    }
  }
  const sf_count_t written =
      sf_writef_float(sound, interleaved.data(), static_cast<sf_count_t>(frames));
  // Closed before the check, so the handle is released even when the function throws.
  sf_close(sound);
  if (written != static_cast<sf_count_t>(frames)) {
    throw std::runtime_error(file.string() + ": short write");
  }
}

}  // namespace tambrel::dmc::test
