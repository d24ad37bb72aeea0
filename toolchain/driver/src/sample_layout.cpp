#include "sample_layout.hpp"

#include <algorithm>
#include <string>

namespace tambrel::driver {

namespace {

constexpr std::size_t kAlignment = 64;
constexpr std::size_t kMaxSampleBytes = 4081;
constexpr std::uint8_t kPadding = 0x55;  // alternating bits hold the level

// The hardware plays 16n + 1 bytes: pad up to that, at most 4081.
std::vector<std::uint8_t> playableBytes(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> playable(
      bytes.begin(), bytes.begin() + std::ptrdiff_t(std::min(bytes.size(), kMaxSampleBytes)));
  if (playable.empty()) playable.push_back(kPadding);
  while (playable.size() % 16 != 1) playable.push_back(kPadding);
  return playable;
}

}  // namespace

SampleLayout layOutSamples(const std::map<int, Sample>& samples) {
  SampleLayout layout;
  // Keyed by the bytes as a string: the same bytes under two numbers are stored once.
  std::map<std::string, std::size_t> offsetOfBytes;
  for (const auto& [number, sample] : samples) {
    const std::vector<std::uint8_t> bytes = playableBytes(sample.bytes);
    const std::string key(bytes.begin(), bytes.end());
    auto found = offsetOfBytes.find(key);
    if (found == offsetOfBytes.end()) {
      const std::size_t offset = (layout.bytes.size() + kAlignment - 1) / kAlignment * kAlignment;
      layout.bytes.resize(offset, 0);
      layout.bytes.insert(layout.bytes.end(), bytes.begin(), bytes.end());
      found = offsetOfBytes.emplace(key, offset).first;
    }
    const std::size_t offset = found->second;
    layout.placements[number] = {
        static_cast<std::uint8_t>(std::min<std::size_t>(offset / kAlignment, 255)),
        static_cast<std::uint8_t>((bytes.size() - 1) / 16),
        static_cast<std::uint8_t>(sample.rate & 0x0F)};
  }
  const std::size_t room = kVectorsStart - kSampleBase;
  if (layout.bytes.size() > room) layout.overflowBytes = layout.bytes.size() - room;
  return layout;
}

}  // namespace tambrel::driver
