#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tambrel/dmc/converter.hpp"

namespace tambrel::dmc {

namespace {

constexpr int kMaxLevel = 127;
constexpr int kStep = 2;
constexpr std::uint8_t kPaddingByte = 0x55;

// The length $4013 can express that holds this many bytes: 16n + 1.
std::size_t paddedLength(std::size_t bytes) {
  if (bytes <= 1) return 1;
  return (bytes - 1 + 15) / 16 * 16 + 1;
}

}  // namespace

std::vector<std::uint8_t> encodeDelta(std::span<const float> samples) {
  std::vector<std::uint8_t> bytes(paddedLength((samples.size() + 7) / 8), kPaddingByte);
  int level = kStartLevel;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Full scale maps onto the 7-bit level range with silence on the centre.
    const double target = kStartLevel + static_cast<double>(samples[i]) * kStartLevel;
    const bool up = target >= level;
    auto& byte = bytes[i / 8];
    const auto bit = static_cast<std::uint8_t>(1u << (i % 8));
    byte = static_cast<std::uint8_t>(up ? (byte | bit) : (byte & ~bit));
    // The hardware skips a step that would leave 0..127, so the encoder must too.
    const int next = up ? level + kStep : level - kStep;
    if (next >= 0 && next <= kMaxLevel) level = next;
  }
  return bytes;
}

}  // namespace tambrel::dmc
