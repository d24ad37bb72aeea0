/*
 * Reads a sound file whole into memory through libsndfile, with its header information and title,
 * and throws if it cannot be opened.
 */
#include "tambrel/testing/wav_file.hpp"

#include <stdexcept>

namespace tambrel::testing {

WavFile readWav(const std::filesystem::path& file) {
  WavFile wav;
  SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &wav.info);
  if (sound == nullptr) throw std::runtime_error(file.string() + ": " + sf_strerror(nullptr));
  wav.samples.resize(static_cast<std::size_t>(wav.info.frames * wav.info.channels));
  // Counts frames, not single values: 100 stereo frames fill 200 ints.
  sf_readf_int(sound, wav.samples.data(), wav.info.frames);
  if (const char* title = sf_get_string(sound, SF_STR_TITLE)) wav.title = title;
  sf_close(sound);
  return wav;
}

}  // namespace tambrel::testing
