#include "tambrel/driver/nsf_builder.hpp"

#include <algorithm>
#include <array>
#include <numeric>

#include "byte_code.hpp"
#include "sample_layout.hpp"
#include "song_encoder.hpp"
#include "tambrel/driver/driver_image.hpp"

namespace tambrel::driver {

namespace {

namespace bc = byte_code;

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

constexpr std::size_t kBankSlots = 8;
constexpr std::size_t kChromaNotes = 128;
constexpr std::size_t kMaxBanks = 256;
constexpr std::size_t kBanksOffset = 0x70;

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

// The driver and a song's header and data, from the load address, or how
// far they pass their limit: $C000 when there are samples, else the vectors.
struct SongImage {
  std::vector<std::uint8_t> bytes;
  std::size_t overflowBytes = 0;
};

SongImage songImage(const Song& song, const std::vector<std::uint8_t>& data,
                    const DriverImage& driver, std::uint32_t dataLimit) {
  const std::uint32_t dataEnd = driver.songHeader + static_cast<std::uint32_t>(data.size());
  SongImage image;
  if (dataEnd > dataLimit) {
    image.overflowBytes = dataEnd - dataLimit;
    return image;
  }
  image.bytes.assign(driver.bytes.begin(), driver.bytes.end());
  for (std::size_t note = 0; note < std::min<std::size_t>(song.noteTimers.size(), kChromaNotes);
       ++note) {
    image.bytes[driver.chromaLow - driver.loadAddress + note] = song.noteTimers[note] & 0xFF;
    image.bytes[driver.chromaHigh - driver.loadAddress + note] =
        static_cast<std::uint8_t>(song.noteTimers[note] >> 8);
  }
  image.bytes.insert(image.bytes.end(), data.begin(), data.end());
  return image;
}

SongImage songImage(const Song& song, const DriverImage& driver, const SampleLayout& samples) {
  return songImage(song, encodeSongData(song, driver.songHeader, samples.placements), driver,
                   samples.bytes.empty() ? kVectorsStart : kSampleBase);
}

NsfBuild overflow(std::size_t bytes, std::string region) {
  NsfBuild build;
  build.overflowBytes = bytes;
  build.overflowRegion = std::move(region);
  return build;
}

// A song too large for the address space: the driver, header, tables,
// envelopes and the smaller tracks in banks 0-2 at $8000-$AFFF for good, the
// samples from $C000 on for good, and each of the largest tracks in 4 KB
// pieces that the driver maps into a slot of the track's own as it plays
// (see ../README.md): $B000, and every slot above the samples.
NsfBuild bankedNsf(const Song& song, const DriverImage& driver, const SampleLayout& samples) {
  constexpr std::size_t kCommonBanks = kFirstTrackSlot;
  const std::size_t sampleSlot = (kSampleBase - driver.loadAddress) / kBankBytes;
  const std::size_t sampleBanks = (samples.bytes.size() + kBankBytes - 1) / kBankBytes;
  std::vector<unsigned> freeSlots{kFirstTrackSlot};
  for (std::size_t slot = sampleSlot + sampleBanks; slot < kBankSlots; ++slot) {
    freeSlots.push_back(static_cast<unsigned>(slot));
  }
  // The largest tracks get the slots, voice by voice in their order.
  const std::array<std::size_t, kVoiceCount> sizes =
      encodeBankedSongData(song, driver.songHeader, samples.placements, 0, {}).trackBytes;
  std::array<std::size_t, kVoiceCount> bySize;
  std::iota(bySize.begin(), bySize.end(), 0);
  std::stable_sort(bySize.begin(), bySize.end(),
                   [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
  std::array<bool, kVoiceCount> slotted{};
  for (std::size_t i = 0; i < bySize.size() && i < freeSlots.size(); ++i) {
    slotted[bySize[i]] = sizes[bySize[i]] > 0;
  }
  TrackSlots slots;
  for (std::size_t voice = 0, next = 0; voice < kVoiceCount; ++voice) {
    if (slotted[voice]) slots[voice] = freeSlots[next++];
  }

  BankedSongData banked = encodeBankedSongData(song, driver.songHeader, samples.placements,
                                               static_cast<unsigned>(kCommonBanks), slots);
  SongImage common = songImage(song, banked.data, driver, kFirstTrackSlot * kBankBytes + 0x8000);
  if (common.overflowBytes > 0) return overflow(common.overflowBytes, "song data");
  const std::size_t firstSampleBank = kCommonBanks + banked.banks.size();
  const std::size_t banks = firstSampleBank + sampleBanks;
  if (banks > kMaxBanks) return overflow((banks - kMaxBanks) * kBankBytes, "song data");

  NsfBuild build;
  build.image = nsfHeader(song, driver);
  common.bytes.resize(kCommonBanks * kBankBytes, 0);
  build.image.insert(build.image.end(), common.bytes.begin(), common.bytes.end());
  for (std::vector<std::uint8_t>& bank : banked.banks) {
    bank.resize(kBankBytes, 0);
    build.image.insert(build.image.end(), bank.begin(), bank.end());
  }
  build.image.insert(build.image.end(), samples.bytes.begin(), samples.bytes.end());
  // Init maps every track's first bank; the header names them all the same,
  // and the samples' banks in their slots.
  for (std::size_t slot = 0; slot < kCommonBanks; ++slot) {
    build.image[kBanksOffset + slot] = static_cast<std::uint8_t>(slot);
  }
  for (std::size_t voice = 0; voice < kVoiceCount; ++voice) {
    if (slots[voice]) {
      build.image[kBanksOffset + *slots[voice]] = banked.data[bc::kHeaderBank + 4 * voice];
    }
  }
  for (std::size_t bank = 0; bank < sampleBanks; ++bank) {
    build.image[kBanksOffset + sampleSlot + bank] =
        static_cast<std::uint8_t>(firstSampleBank + bank);
  }
  return build;
}

}  // namespace

NsfBuild buildNsf(const Song& song) {
  const DriverImage& driver = driverImage();
  const SampleLayout samples = layOutSamples(song.samples);
  SongImage image = songImage(song, driver, samples);
  if (samples.overflowBytes > 0) return overflow(samples.overflowBytes, "samples");
  if (image.overflowBytes > 0) return bankedNsf(song, driver, samples);

  NsfBuild build;
  build.image = nsfHeader(song, driver);
  build.image.insert(build.image.end(), image.bytes.begin(), image.bytes.end());
  if (!samples.bytes.empty()) {
    build.image.resize(kHeaderSize + (kSampleBase - driver.loadAddress), 0);
    build.image.insert(build.image.end(), samples.bytes.begin(), samples.bytes.end());
  }
  return build;
}

NsfBuild buildNsf(std::span<const Song> songs) {
  if (songs.size() == 1) return buildNsf(songs.front());
  const DriverImage& driver = driverImage();
  const SampleLayout samples = layOutSamples(songs.front().samples);
  if (samples.overflowBytes > 0) return overflow(samples.overflowBytes, "samples");
  std::vector<SongImage> images;
  std::size_t banksPerSong = 1;
  for (const Song& song : songs) {
    images.push_back(songImage(song, driver, samples));
    if (images.back().overflowBytes > 0) return overflow(images.back().overflowBytes, "song data");
    banksPerSong =
        std::max(banksPerSong, (images.back().bytes.size() + kBankBytes - 1) / kBankBytes);
  }
  const std::size_t sampleBanks = (samples.bytes.size() + kBankBytes - 1) / kBankBytes;
  const std::size_t banks = songs.size() * banksPerSong + sampleBanks;
  if (banks > kMaxBanks) return overflow((banks - kMaxBanks) * kBankBytes, "songs");

  NsfBuild build;
  build.image = nsfHeader(songs.front(), driver);
  build.image[0x06] = static_cast<std::uint8_t>(songs.size());
  const std::size_t patch = driver.banksPerSong - driver.loadAddress;
  for (SongImage& image : images) {
    image.bytes[patch] = static_cast<std::uint8_t>(banksPerSong);
    image.bytes.resize(banksPerSong * kBankBytes, 0);
    build.image.insert(build.image.end(), image.bytes.begin(), image.bytes.end());
  }
  build.image.insert(build.image.end(), samples.bytes.begin(), samples.bytes.end());
  // The first song's banks at $8000 on, the samples' at $C000 on; a slot
  // that neither uses gets a bank all the same, as all zeros would mean no
  // bank switching.
  const std::size_t firstSampleBank = songs.size() * banksPerSong;
  for (std::size_t slot = 0; slot < kBankSlots; ++slot) {
    const std::size_t sampleSlot = (kSampleBase - driver.loadAddress) / kBankBytes;
    std::size_t bank = std::min(slot, banks - 1);
    if (slot >= sampleSlot && slot - sampleSlot < sampleBanks) {
      bank = firstSampleBank + (slot - sampleSlot);
    }
    build.image[kBanksOffset + slot] = static_cast<std::uint8_t>(bank);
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
