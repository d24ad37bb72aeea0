#pragma once

#include <string>

namespace tambrel::render {

// What a rendered file says of its song, as its INFO chunk's tags; empty
// ones are left out.
struct SongNames {
  std::string title, artist, copyright, album, trackNumber;
};

}  // namespace tambrel::render
