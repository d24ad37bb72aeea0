#pragma once

#include "tambrel/mml/sound_converter.hpp"

namespace tambrel::mml {

// The converter that the DMC library provides, called in this process.
SoundConverter dmcSoundConverter();

}  // namespace tambrel::mml
