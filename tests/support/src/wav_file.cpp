/*
 * Reads a whole sound file and its tags into memory through libsndfile, closing the handle before
 * it returns.
 */
#include "tambrel/testing/wav_file.hpp"

#include <stdexcept>

namespace tambrel::testing {

WavFile readWav(const std::filesystem::path& file) {
  WavFile wav;
  SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &wav.info);
  // With no handle to ask, a null argument fetches the error of the failed open.
  if (sound == nullptr) throw std::runtime_error(file.string() + ": " + sf_strerror(nullptr));
  wav.samples.resize(static_cast<std::size_t>(wav.info.frames * wav.info.channels));
  sf_readf_int(sound, wav.samples.data(), wav.info.frames);
  for (const auto& [kind, text] :
       {std::pair{SF_STR_TITLE, &wav.title}, std::pair{SF_STR_ALBUM, &wav.album},
        std::pair{SF_STR_TRACKNUMBER, &wav.trackNumber}}) {
    // A missing tag leaves its string empty.
    if (const char* got = sf_get_string(sound, kind)) *text = got;
  }
  sf_close(sound);
  return wav;
}

}  // namespace tambrel::testing
