#pragma once

#include "tambrel/mml/compiler.hpp"
#include "tambrel/mml/dmc_sound_converter.hpp"

// How the fuzzer and the playing check compile a corpus song: as a song in
// examples/, with the seeds' own samples from samples/ here, sound files
// converted in this process.
inline tambrel::mml::CompileOptions songOptions() {
  tambrel::mml::CompileOptions options;
  options.sourceDirectory = TAMBREL_EXAMPLES_DIR;
  options.includeDirectories = {TAMBREL_MML_SAMPLES_DIR};
  options.soundConverter = tambrel::mml::dmcSoundConverter();
  return options;
}
