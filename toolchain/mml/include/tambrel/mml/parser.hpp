#pragma once

#include <vector>

#include "tambrel/mml/diagnostic.hpp"
#include "tambrel/mml/lexer.hpp"
#include "tambrel/mml/song_model.hpp"

namespace tambrel::mml {

// Reads the lexer's tokens into song models, checking every command's
// argument against the command table and each channel's repeats and loop
// point: one song, or one for each `#SONG`, each with the definitions and
// settings above it. The header texts and the region are the whole file's,
// in every one of them.
std::vector<SongModel> parse(Lexer& lexer, Diagnostics& diagnostics);

}  // namespace tambrel::mml
