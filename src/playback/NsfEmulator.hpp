#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "tambrel/common/result.hpp"

struct Music_Emu;

namespace tambrel::playback {

// One NSF image in libgme, rendering interleaved 16-bit stereo. Not thread
// safe: one thread at a time uses it.
class NsfEmulator {
 public:
  // `track` counts the image's songs from 0.
  static Result<std::unique_ptr<NsfEmulator>> open(std::vector<std::uint8_t> nsf, int sampleRate,
                                                   int track = 0);
  ~NsfEmulator();
  NsfEmulator(const NsfEmulator&) = delete;
  NsfEmulator& operator=(const NsfEmulator&) = delete;

  // Starts the song at `from`: libgme runs it up to there without
  // rendering, which takes milliseconds even minutes into a song.
  Result<void> start(std::chrono::milliseconds from);
  Result<void> render(std::int16_t* stereo, int frames);
  void setMuteMask(int mask);
  // True once the song's known length has been played, without the fade
  // libgme would add.
  bool ended() const;
  std::optional<std::chrono::milliseconds> length() const { return length_; }
  // Replaces the length the image gives.
  void setLength(std::chrono::milliseconds length) { length_ = length; }

 private:
  NsfEmulator(std::vector<std::uint8_t> nsf, Music_Emu* emu, int track);
  static std::optional<std::chrono::milliseconds> readLength(Music_Emu* emu, int track);

  struct EmuDeleter {
    void operator()(Music_Emu* emu) const;
  };
  std::vector<std::uint8_t> nsf_;
  std::unique_ptr<Music_Emu, EmuDeleter> emu_;
  int track_;
  std::optional<std::chrono::milliseconds> length_;
};

}  // namespace tambrel::playback
