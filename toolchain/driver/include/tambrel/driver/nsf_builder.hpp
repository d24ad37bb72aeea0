#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tambrel/driver/song.hpp"

namespace tambrel::driver {

// The NSF file for a song, or, when its data does not fit in the address
// space, how many bytes too many and in which region.
struct NsfBuild {
  std::vector<std::uint8_t> image;  // the whole .nsf file; empty when it does not fit
  std::size_t overflowBytes = 0;    // more than 0 only when it does not fit
  std::string overflowRegion;       // "song data", "samples" or "songs", for the message
  // With "songs": the song that takes the most room (from 0), and its bytes.
  std::size_t largestSong = 0;
  std::size_t largestSongBytes = 0;
};

NsfBuild buildNsf(const Song& song);

// An NSF of several songs, the player's song n (from 0) playing songs[n].
// Each song is the driver, its header and its data, as one song's NSF holds
// them, in banks of its own, the same number for every song; init maps the
// chosen song's banks at $8000 on. The samples, which every song must hold
// the same, are stored once, in the banks at $C000 on. One song is built as
// buildNsf(song) builds it, without banks. overflowRegion "songs" when
// they pass the 256 banks an NSF can switch among.
NsfBuild buildNsf(std::span<const Song> songs);

// Whether buildNsf(songs) surely has room for the songs, told without
// building it: their data, its repeats left as they are, fits each song's
// address space bank-free, and the album's banks stay within what an NSF
// switches among. False only says that a build must tell.
bool surelyFits(std::span<const Song> songs);

// The bank size of NSF bank switching, and where its registers are.
inline constexpr std::uint32_t kBankBytes = 0x1000;
inline constexpr std::uint16_t kFirstBankRegister = 0x5FF8;

// The periods of the real NTSC and PAL frames, which the header gives for
// the play calls.
inline constexpr unsigned kNtscPlayPeriodMicroseconds = 16639;
inline constexpr unsigned kPalPlayPeriodMicroseconds = 19997;

inline constexpr unsigned playPeriodMicroseconds(Region region) {
  return region == Region::Pal ? kPalPlayPeriodMicroseconds : kNtscPlayPeriodMicroseconds;
}

// The period of an NSF's play calls from its header, in seconds: the NTSC
// one, or the PAL one when its region bit says PAL; the real frame when the
// header gives none.
double playPeriodSeconds(std::span<const std::uint8_t> nsf);

}  // namespace tambrel::driver
