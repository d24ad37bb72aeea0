#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "tambrel/driver/song.hpp"

namespace tambrel::driver {

inline constexpr std::uint32_t kSampleBase = 0xC000;
inline constexpr std::uint32_t kVectorsStart = 0xFFFA;  // nothing of ours from here on

// What the driver writes to $4012, $4013 and $4010 for a sample.
struct SamplePlacement {
  std::uint8_t addressByte = 0;
  std::uint8_t lengthByte = 0;
  std::uint8_t rate = 0;
};

// The samples from $C000 on, each 64-byte aligned and stored once however many
// numbers name the same bytes.
struct SampleLayout {
  std::vector<std::uint8_t> bytes;  // from kSampleBase; its end is the last sample's end
  std::map<int, SamplePlacement> placements;
  std::size_t overflowBytes = 0;  // how far the last sample runs past $FFF9
};

SampleLayout layOutSamples(const std::map<int, Sample>& samples);

}  // namespace tambrel::driver
