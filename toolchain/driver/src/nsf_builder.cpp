#include "tambrel/driver/nsf_builder.hpp"

#include <algorithm>

#include "sample_layout.hpp"
#include "song_encoder.hpp"
#include "tambrel/driver/driver_image.hpp"

namespace tambrel::driver {

namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kTextField = 32;
constexpr std::size_t kPlayPeriodOffset = 0x6E;
constexpr std::size_t kPalPlayPeriodOffset = 0x78;
constexpr std::size_t kRegionOffset = 0x7A;

void putWord(std::vector<std::uint8_t>& out, std::size_t offset, unsigned value) {
  out[offset] = static_cast<std::uint8_t>(value & 0xFF);
  out[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// At most 31 bytes and always NUL-terminated.
void putText(std::vector<std::uint8_t>& out, std::size_t offset, const std::string& text) {
  const std::size_t length = std::min(text.size(), kTextField - 1);
  std::copy_n(text.begin(), length, out.begin() + std::ptrdiff_t(offset));
}

std::vector<std::uint8_t> nsfHeader(const Song& song, const DriverImage& driver) {
  std::vector<std::uint8_t> header(kHeaderSize, 0);
  const std::uint8_t magic[] = {'N', 'E', 'S', 'M', 0x1A};
  std::copy(std::begin(magic), std::end(magic), header.begin());
  header[0x05] = 1;  // version
  header[0x06] = 1;  // songs
  header[0x07] = 1;  // first song
  putWord(header, 0x08, driver.loadAddress);
  putWord(header, 0x0A, driver.init);
  putWord(header, 0x0C, driver.play);
  putText(header, 0x0E, song.title);
  putText(header, 0x2E, song.artist);
  putText(header, 0x4E, song.copyright);
  putWord(header, kPlayPeriodOffset, kNtscPlayPeriodMicroseconds);
  putWord(header, kPalPlayPeriodOffset, kPalPlayPeriodMicroseconds);
  header[kRegionOffset] = song.region == Region::Pal ? 1 : 0;
  return header;  // no bank switching, no expansion chips: all zero
}

}  // namespace

NsfBuild buildNsf(const Song& song) {
  const DriverImage& driver = driverImage();
  const SampleLayout samples = layOutSamples(song.samples);
  const std::vector<std::uint8_t> data =
      encodeSongData(song, driver.songHeader, samples.placements);

  // Samples take $C000 on, so song data then ends below them.
  const std::uint32_t dataLimit = samples.bytes.empty() ? kVectorsStart : kSampleBase;
  const std::uint32_t dataEnd = driver.songHeader + static_cast<std::uint32_t>(data.size());
  NsfBuild build;
  if (dataEnd > dataLimit) {
    build.overflowBytes = dataEnd - dataLimit;
    build.overflowRegion = "song data";
    return build;
  }
  if (samples.overflowBytes > 0) {
    build.overflowBytes = samples.overflowBytes;
    build.overflowRegion = "samples";
    return build;
  }

  build.image = nsfHeader(song, driver);
  build.image.insert(build.image.end(), driver.bytes.begin(), driver.bytes.end());
  build.image.insert(build.image.end(), data.begin(), data.end());
  if (!samples.bytes.empty()) {
    build.image.resize(kHeaderSize + (kSampleBase - driver.loadAddress), 0);
    build.image.insert(build.image.end(), samples.bytes.begin(), samples.bytes.end());
  }
  return build;
}

double playPeriodSeconds(std::span<const std::uint8_t> nsf) {
  if (nsf.size() <= kRegionOffset) return kNtscPlayPeriodMicroseconds * 1e-6;
  const bool pal = (nsf[kRegionOffset] & 1) != 0;
  const std::size_t offset = pal ? kPalPlayPeriodOffset : kPlayPeriodOffset;
  const unsigned microseconds = nsf[offset] | (nsf[offset + 1] << 8);
  const unsigned real = pal ? kPalPlayPeriodMicroseconds : kNtscPlayPeriodMicroseconds;
  return (microseconds == 0 ? real : microseconds) * 1e-6;
}

}  // namespace tambrel::driver
