#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tambrel/driver/play_length.hpp"

namespace tambrel::driver {

// The NSF (version 1 or 2) as an NSFe file, for players that read lengths
// and names only from NSFe (libgme 0.6.3): `NSFE`, then the chunks INFO
// (addresses, region, chips, song count, first song), BANK when the NSF
// switches banks, DATA (the program data, without NSF2's chunks), `auth`
// (the header's name, artist and copyright), `time` and `fade` (4-byte
// milliseconds a song), `tlbl` (each song's name, NUL-terminated) and NEND.
// An NSFe file is not an NSF: plain NSF players do not read it.
std::vector<std::uint8_t> nsfeFile(std::span<const std::uint8_t> nsf,
                                   const std::vector<TrackListing>& tracks);

}  // namespace tambrel::driver
