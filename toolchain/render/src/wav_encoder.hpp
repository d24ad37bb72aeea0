#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "song_names.hpp"
#include "tambrel/common/result.hpp"
#include "tambrel/render/render_options.hpp"

typedef struct sf_private_tag SNDFILE;

namespace tambrel::render {

// A mono WAV file made in memory by libsndfile, for the atomic writer to put
// on disk whole.
class WavEncoder {
 public:
  static Result<std::unique_ptr<WavEncoder>> open(SampleRate rate, SampleDepth depth,
                                                  const SongNames& names);
  ~WavEncoder();
  WavEncoder(const WavEncoder&) = delete;
  WavEncoder& operator=(const WavEncoder&) = delete;

  // Samples at full 32-bit scale, already rounded to the file's depth.
  Result<void> append(std::span<const std::int32_t> samples);
  // The whole file; the encoder takes no more samples after it.
  Result<std::vector<std::byte>> finish();

 private:
  WavEncoder() = default;
  friend struct MemoryFile;
  std::vector<std::byte> bytes_;
  std::int64_t position_ = 0;
  SNDFILE* sound_ = nullptr;
};

}  // namespace tambrel::render
