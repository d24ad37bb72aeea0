#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "song_names.hpp"
#include "tambrel/common/result.hpp"
#include "tambrel/render/stem_files.hpp"

struct Music_Emu;

namespace tambrel::render {

// What libgme knows of the song's length, in seconds; negative when unknown.
struct TrackLength {
  double length = -1;
  double intro = -1;
  double loop = -1;
  double playLength = 0;  // libgme's guess when it knows nothing: 2.5 minutes
};

// One song of the NSF in libgme (track, from 0), playing one part from its
// start, with nothing of libgme's own that would fade or end it early.
class NsfEmulator {
 public:
  static Result<NsfEmulator> open(std::span<const std::uint8_t> nsf, int sampleRate, int track,
                                  Part part);

  // The next samples, mono: libgme plays the NES, which has one output, on
  // both sides of its stereo.
  Result<void> play(std::span<std::int16_t> mono);

  TrackLength trackLength() const;
  // The file's title, author and copyright, as libgme reads them.
  SongNames names() const;

 private:
  struct EmuDeleter {
    void operator()(Music_Emu* emu) const;
  };
  NsfEmulator(Music_Emu* emu, int track) : emu_(emu), track_(track) {}
  std::unique_ptr<Music_Emu, EmuDeleter> emu_;
  int track_;
  std::vector<short> stereo_;
};

}  // namespace tambrel::render
