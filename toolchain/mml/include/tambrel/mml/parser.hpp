#pragma once

#include <vector>

#include "tambrel/mml/diagnostic.hpp"
#include "tambrel/mml/song_model.hpp"
#include "tambrel/mml/token.hpp"

namespace tambrel::mml {

// Reads the tokens into a song model, checking every command's argument
// against the command table and each channel's repeats and loop point.
SongModel parse(const std::vector<Token>& tokens, Diagnostics& diagnostics);

}  // namespace tambrel::mml
