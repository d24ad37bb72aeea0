#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tambrel/dmc/rates.hpp"

// Sound files to DMC samples: the bytes the NES delta-modulation channel plays.
namespace tambrel::dmc {

// The longest sample $4013 can describe: 255 * 16 + 1 bytes.
inline constexpr std::size_t kMaxSampleBytes = 4081;

// The output level the encoder starts from and that silence keeps: the centre of 0..127.
inline constexpr int kStartLevel = 64;

// A converted sample, ready for $4012/$4013.
struct DmcSample {
  std::vector<std::uint8_t> bytes;  // 16n + 1 of them, at most kMaxSampleBytes
  int rate = kDefaultRate;          // DMC rate index the bytes were made for
  double seconds = 0;               // how long the bytes play at that rate
  double sourceSeconds = 0;         // how long the sound file is
  bool truncated = false;           // the sound was longer than kMaxSampleBytes can hold
  std::string warning;  // says what was cut and the duration kept; empty when nothing was
};

// Either a sample or the reason there is none.
struct ConversionResult {
  std::optional<DmcSample> sample;  // set when the conversion worked
  std::string error;                // "FILE: reason" when it did not

  explicit operator bool() const { return sample.has_value(); }
};

// Delta-modulation bits for mono samples already at the rate's frequency
// (full scale -1..1, 0 the centre level), padded with $55 to 16n + 1 bytes.
// Not cut at kMaxSampleBytes: convertSoundFile does that.
std::vector<std::uint8_t> encodeDelta(std::span<const float> samples);

// Reads any sound file libsndfile reads, mixes it to mono, resamples it to the
// rate's frequency and encodes it, cut at kMaxSampleBytes with a warning.
ConversionResult convertSoundFile(const std::filesystem::path& file, int rate = kDefaultRate);

}  // namespace tambrel::dmc
