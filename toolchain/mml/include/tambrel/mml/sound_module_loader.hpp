#pragma once

#include <filesystem>

#include "tambrel/mml/sound_converter.hpp"

namespace tambrel::mml {

// A converter that loads the sound module from `module` the first time it
// is needed, and reports that it cannot when the module will not load.
SoundConverter soundModuleConverter(std::filesystem::path module);

}  // namespace tambrel::mml
