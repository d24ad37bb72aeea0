#pragma once

#include <sndfile.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tambrel::testing {

// A WAV file as libsndfile reads it; the samples at full 32-bit scale.
struct WavFile {
  SF_INFO info{};
  std::vector<std::int32_t> samples;
  std::string title, album, trackNumber;

  // Samples in the file's own steps: 16 or 24 bits.
  std::int32_t at(std::size_t index) const {
    const bool deep = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_24;
    return samples[index] / (deep ? 256 : 65536);
  }
};

// Throws with libsndfile's reason when the file is not a sound file it reads.
WavFile readWav(const std::filesystem::path& file);

}  // namespace tambrel::testing
