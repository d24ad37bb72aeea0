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
  // The header is zero-filled beforehand, so stopping at 31 of the 32 bytes leaves the terminator
  // in place; longer text is cut.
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
  std::array<std::size_t, kVoiceCount> trackBytes{};  // each track's encoded size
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

// Bank-free: the banked encoding with no track in a slot, which also
// gives the sizes that a banked song's slots are chosen by.
SongImage songImage(const Song& song, const DriverImage& driver, const SampleLayout& samples) {
  const BankedSongData data =
      encodeBankedSongData(song, driver.songHeader, samples.placements, 0, {});
  SongImage image =
      songImage(song, data.data, driver, samples.bytes.empty() ? kVectorsStart : kSampleBase);
  image.trackBytes = data.trackBytes;
  return image;
}

NsfBuild overflow(std::size_t bytes, std::string region) {
  NsfBuild build;
  build.overflowBytes = bytes;
  build.overflowRegion = std::move(region);
  return build;
}

// The slots that a banked song's tracks may have: $B000, and every slot
// above the samples.
std::vector<unsigned> trackSlots(std::size_t sampleBanks) {
  std::vector<unsigned> slots{kFirstTrackSlot};
  const std::size_t sampleSlot = (kSampleBase - 0x8000) / kBankBytes;
  for (std::size_t slot = sampleSlot + sampleBanks; slot < kBankSlots; ++slot) {
    slots.push_back(static_cast<unsigned>(slot));
  }
  return slots;
}

// The largest tracks get the slots, each voice keeping its slot; the others
// stay with the header.
TrackSlots slotsForLargestTracks(const std::array<std::size_t, kVoiceCount>& sizes,
                                 const std::vector<unsigned>& free) {
  std::array<std::size_t, kVoiceCount> bySize;
  std::iota(bySize.begin(), bySize.end(), 0);
  std::stable_sort(bySize.begin(), bySize.end(),
                   [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
  std::array<bool, kVoiceCount> slotted{};
  for (std::size_t i = 0; i < bySize.size() && i < free.size(); ++i) {
    slotted[bySize[i]] = sizes[bySize[i]] > 0;
  }
  TrackSlots slots;
  for (std::size_t voice = 0, next = 0; voice < kVoiceCount; ++voice) {
    if (slotted[voice]) slots[voice] = free[next++];
  }
  return slots;
}

// One song of a banked NSF: its own banks mapped from $8000 (the whole song,
// or a banked song's driver, header, tables, envelopes and the tracks
// without a slot, in banks 0-2 of its own) and a banked song's pieces of
// track, with the slot and first bank of each.
struct BankedSong {
  SongImage own;
  std::vector<std::vector<std::uint8_t>> pieces;
  TrackSlots slots;
  std::array<std::uint8_t, kVoiceCount> firstBanks{};
};

BankedSong bankedSong(const Song& song, const DriverImage& driver, const SampleLayout& samples,
                      std::size_t sampleBanks, std::size_t firstPieceBank,
                      const std::array<std::size_t, kVoiceCount>& trackBytes) {
  BankedSong banked;
  banked.slots = slotsForLargestTracks(trackBytes, trackSlots(sampleBanks));
  BankedSongData data = encodeBankedSongData(song, driver.songHeader, samples.placements,
                                             static_cast<unsigned>(firstPieceBank), banked.slots);
  banked.own = songImage(song, data.data, driver, 0x8000 + kFirstTrackSlot * kBankBytes);
  banked.pieces = std::move(data.banks);
  for (std::size_t voice = 0; voice < kVoiceCount; ++voice) {
    banked.firstBanks[voice] = data.data[bc::kHeaderBank + 4 * voice];
  }
  return banked;
}

// Songs in 4 KB banks (see ../README.md): each song's own banks, k for every
// song, song s from bank s x k on, mapped at $8000 on by init (k = 0 and not
// mapped for one song alone); then the pieces of the banked songs' tracks;
// then the samples, which every song holds the same, mapped at $C000 on for
// good. A song that does not fit its address space bank-free is banked.
NsfBuild bankedNsf(std::span<const Song> songs, const SampleLayout& samples,
                   const std::string& excessRegion) {
  const DriverImage& driver = driverImage();
  const std::size_t sampleBanks = (samples.bytes.size() + kBankBytes - 1) / kBankBytes;
  std::vector<BankedSong> images(songs.size());
  std::size_t banksPerSong = 1;
  for (std::size_t s = 0; s < songs.size(); ++s) {
    images[s].own = songImage(songs[s], driver, samples);
    banksPerSong =
        std::max(banksPerSong, images[s].own.overflowBytes > 0
                                   ? std::size_t(kFirstTrackSlot)
                                   : (images[s].own.bytes.size() + kBankBytes - 1) / kBankBytes);
  }
  std::size_t nextPiece = songs.size() * banksPerSong;
  for (std::size_t s = 0; s < songs.size(); ++s) {
    if (images[s].own.overflowBytes == 0) continue;
    const std::array<std::size_t, kVoiceCount> trackBytes = images[s].own.trackBytes;
    images[s] = bankedSong(songs[s], driver, samples, sampleBanks, nextPiece, trackBytes);
    if (images[s].own.overflowBytes > 0) return overflow(images[s].own.overflowBytes, "song data");
    nextPiece += images[s].pieces.size();
  }
  const std::size_t firstSampleBank = nextPiece;
  const std::size_t banks = firstSampleBank + sampleBanks;
  if (banks > kMaxBanks) {
    NsfBuild over = overflow((banks - kMaxBanks) * kBankBytes, excessRegion);
    for (std::size_t s = 0; s < songs.size(); ++s) {
      const std::size_t bytes = images[s].own.bytes.size() + images[s].pieces.size() * kBankBytes;
      if (bytes > over.largestSongBytes) {
        over.largestSong = s;
        over.largestSongBytes = bytes;
      }
    }
    return over;
  }

  NsfBuild build;
  build.image = nsfHeader(songs.front(), driver);
  build.image[0x06] = static_cast<std::uint8_t>(songs.size());
  const std::size_t patch = driver.banksPerSong - driver.loadAddress;
  for (BankedSong& image : images) {
    if (songs.size() > 1) image.own.bytes[patch] = static_cast<std::uint8_t>(banksPerSong);
    image.own.bytes.resize(banksPerSong * kBankBytes, 0);
    build.image.insert(build.image.end(), image.own.bytes.begin(), image.own.bytes.end());
  }
  for (BankedSong& image : images) {
    for (std::vector<std::uint8_t>& piece : image.pieces) {
      piece.resize(kBankBytes, 0);
      build.image.insert(build.image.end(), piece.begin(), piece.end());
    }
  }
  build.image.insert(build.image.end(), samples.bytes.begin(), samples.bytes.end());
  // The first song's banks at $8000 on, its tracks' first banks in their
  // slots, the samples' at $C000 on; a slot that none of them uses gets a
  // bank all the same, as all zeros would mean no bank switching.
  const std::size_t sampleSlot = (kSampleBase - driver.loadAddress) / kBankBytes;
  for (std::size_t slot = 0; slot < kBankSlots; ++slot) {
    std::size_t bank = std::min(slot, banks - 1);
    if (slot >= sampleSlot && slot - sampleSlot < sampleBanks) {
      bank = firstSampleBank + (slot - sampleSlot);
    }
    build.image[kBanksOffset + slot] = static_cast<std::uint8_t>(bank);
  }
  for (std::size_t voice = 0; voice < kVoiceCount; ++voice) {
    if (images.front().slots[voice]) {
      build.image[kBanksOffset + *images.front().slots[voice]] = images.front().firstBanks[voice];
    }
  }
  return build;
}

}  // namespace

NsfBuild buildNsf(const Song& song) {
  const DriverImage& driver = driverImage();
  const SampleLayout samples = layOutSamples(song.samples);
  if (samples.overflowBytes > 0) return overflow(samples.overflowBytes, "samples");
  SongImage image = songImage(song, driver, samples);
  if (image.overflowBytes > 0) return bankedNsf(std::span(&song, 1), samples, "song data");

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
  const SampleLayout samples = layOutSamples(songs.front().samples);
  if (samples.overflowBytes > 0) return overflow(samples.overflowBytes, "samples");
  return bankedNsf(songs, samples, "songs");
}

bool surelyFits(std::span<const Song> songs) {
  const DriverImage& driver = driverImage();
  const SampleLayout samples = layOutSamples(songs.front().samples);
  if (samples.overflowBytes > 0) return false;
  const std::uint32_t dataLimit = samples.bytes.empty() ? kVectorsStart : kSampleBase;
  std::size_t banksPerSong = 1;
  for (const Song& song : songs) {
    const std::size_t dataBytes =
        encodeSongData(song, driver.songHeader, samples.placements, Repeats::AsTheyAre).size();
    if (driver.songHeader + dataBytes > dataLimit) return false;
    banksPerSong =
        std::max(banksPerSong, (driver.bytes.size() + dataBytes + kBankBytes - 1) / kBankBytes);
  }
  const std::size_t sampleBanks = (samples.bytes.size() + kBankBytes - 1) / kBankBytes;
  return songs.size() == 1 || songs.size() * banksPerSong + sampleBanks <= kMaxBanks;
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
