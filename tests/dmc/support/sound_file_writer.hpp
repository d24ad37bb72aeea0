#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tambrel::dmc::test {

// One channel's value (full scale -1..1) at a time in seconds.
using Signal = std::function<double(double seconds)>;

// How a test sound is stored: a libsndfile format (SF_FORMAT_*) and its file extension.
struct SoundFormat {
  std::string name;
  int format;
  std::string extension;
};

// Writes a sound file with libsndfile, each channel from its own signal; throws when it cannot.
void writeSoundFile(const std::filesystem::path& file, const SoundFormat& format, int sampleRate,
                    double seconds, const std::vector<Signal>& channels);

}  // namespace tambrel::dmc::test
