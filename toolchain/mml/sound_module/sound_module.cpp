// The sound-file converter as a module that mmlc loads only when a song
// names a sound file: the sound libraries it needs take longer to load than
// a typical song takes to compile.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "tambrel/mml/dmc_sound_converter.hpp"
#include "tambrel/mml/sound_module_interface.hpp"

extern "C" int tambrel_convert_sound(const char* file, int rate, unsigned char* bytes,
                                     std::size_t* length, char* message) {
  const tambrel::mml::SoundConversion conversion = tambrel::mml::dmcSoundConverter()(file, rate);
  const std::size_t kept =
      std::min(conversion.message.size(), tambrel::mml::kSoundModuleMessageBytes - 1);
  std::memcpy(message, conversion.message.data(), kept);
  message[kept] = '\0';
  *length = 0;
  if (!conversion.converted) return 0;
  *length = std::min(conversion.bytes.size(), tambrel::mml::kSoundModuleSampleBytes);
  std::memcpy(bytes, conversion.bytes.data(), *length);
  return 1;
}
