/*
 * Adapts the DMC converter to the SoundConverter callback: a failed conversion hands back its
 * error as the message, a successful one the sample's bytes with the sample's warning as the
 * message.
 */
#include "tambrel/mml/dmc_sound_converter.hpp"

#include "tambrel/dmc/converter.hpp"

namespace tambrel::mml {

SoundConverter dmcSoundConverter() {
  return [](const std::filesystem::path& file, int rate) {
    dmc::ConversionResult result = dmc::convertSoundFile(file, rate);
    SoundConversion conversion;
    if (!result) {
      conversion.message = result.error;
      return conversion;
    }
    conversion.converted = true;
    conversion.bytes = std::move(result.sample->bytes);
    conversion.message = result.sample->warning;
    return conversion;
  };
}

}  // namespace tambrel::mml
