// Apart from the other test files: libgme's header defines a macro `byte`
// that breaks std::byte after it.
#include "tambrel/testing/libgme_reference.hpp"

#include <gme/gme.h>

#include <stdexcept>

namespace tambrel::testing {

std::vector<std::int16_t> libgmeRender(const std::vector<std::uint8_t>& nsf, int rate,
                                       std::size_t count, int track) {
  Music_Emu* emu = nullptr;
  if (gme_open_data(nsf.data(), static_cast<long>(nsf.size()), &emu, rate) != nullptr) {
    throw std::runtime_error("libgme cannot open the NSF");
  }
  gme_ignore_silence(emu, 1);
  if (gme_start_track(emu, track) != nullptr) {
    gme_delete(emu);
    throw std::runtime_error("libgme cannot start the song");
  }
  std::vector<short> stereo(count * 2);
  gme_play(emu, static_cast<int>(stereo.size()), stereo.data());
  gme_delete(emu);
  std::vector<std::int16_t> left(count);
  for (std::size_t i = 0; i < count; ++i) left[i] = stereo[2 * i];
  return left;
}

}  // namespace tambrel::testing
