#pragma once

#include <vector>

#include "tambrel/mml/diagnostic.hpp"
#include "tambrel/mml/lexer.hpp"
#include "tambrel/mml/song_model.hpp"

namespace tambrel::mml {

// Reads the lexer's tokens into a song model, checking every command's
// argument against the command table and each channel's repeats and loop point.
SongModel parse(Lexer& lexer, Diagnostics& diagnostics);

}  // namespace tambrel::mml
