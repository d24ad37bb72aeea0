// NSF2 (the NSF header with version 2 at $05, flags at $7C and the length of
// the program data, 24 bits, at $7D-$7F) may carry NSFe chunks after the
// program data: each a 4-byte little-endian length, a 4-byte id and the data,
// the last one `NEND`. `time` holds the song's length and `fade` its fade, each
// in milliseconds as a 4-byte signed number a song. Ids in lower case are
// optional: a player that does not know them skips them. Flags stay 0: no
// IRQ, init returns, play is called.
//
// libgme 0.6.3 reads neither from an NSF2 file (gme_track_info gives a length
// of -1 for it, as for version 1); it reads `time` from an NSFe file into
// `length` and `play_length`. It plays NSF2 files as version 1.
#include "tambrel/driver/play_length.hpp"

#include <algorithm>
#include <iterator>
#include <limits>

#include "sample_layout.hpp"
#include "tambrel/driver/driver_image.hpp"
#include "tambrel/driver/nsf_builder.hpp"
#include "tambrel/driver/pass_start.hpp"

namespace tambrel::driver {
namespace {

constexpr std::size_t kHeaderSize = 128;

void appendLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(std::uint8_t((value >> shift) & 0xFF));
}

void appendChunk(std::vector<std::uint8_t>& out, const char (&id)[5],
                 const std::vector<std::uint8_t>& data) {
  appendLittleEndian(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), id, id + 4);
  out.insert(out.end(), data.begin(), data.end());
}

std::vector<std::uint8_t> milliseconds(std::int32_t value) {
  std::vector<std::uint8_t> bytes;
  appendLittleEndian(bytes, static_cast<std::uint32_t>(value));
  return bytes;
}

}  // namespace

PlayLength playLength(const Song& song) {
  std::uint64_t frames = 0;
  bool loops = false;
  for (const Track& track : song.tracks) {
    std::uint64_t end = 0;
    for (const Event& event : track.events) end += event.frames;
    if (track.loop && !track.events.empty()) {
      end = passStartFrame(track.loop->start, track.loop->passLength, 2);
      loops = true;
    }
    frames = std::max(frames, end);
  }
  const std::uint64_t ms =
      (frames * std::uint64_t{playPeriodMicroseconds(song.region)} + 500) / 1000;
  return {static_cast<std::int32_t>(
              std::min<std::uint64_t>(ms, std::numeric_limits<std::int32_t>::max())),
          loops ? kLoopFadeMilliseconds : 0};
}

std::vector<std::uint8_t> withPlayLength(std::vector<std::uint8_t> nsf, const PlayLength& length) {
  const TrackListing track{{}, length};
  return withPlayLength(std::move(nsf), std::span(&track, 1));
}

std::vector<std::uint8_t> withPlayLength(std::vector<std::uint8_t> nsf,
                                         std::span<const TrackListing> tracks) {
  const bool banked = std::any_of(nsf.begin() + 0x70, nsf.begin() + 0x78,
                                  [](std::uint8_t bank) { return bank != 0; });
  if (banked) {
    nsf.resize(kHeaderSize + (nsf.size() - kHeaderSize + kBankBytes - 1) / kBankBytes * kBankBytes);
  }
  const std::size_t programBytes = nsf.size() - kHeaderSize;
  const std::size_t metadataBytes = 3 * 8 + 2 * 4 * tracks.size();
  if (!banked && driverImage().loadAddress + programBytes + metadataBytes > kVectorsStart) {
    return nsf;
  }
  nsf[0x05] = 2;
  nsf[0x7D] = static_cast<std::uint8_t>(programBytes & 0xFF);
  nsf[0x7E] = static_cast<std::uint8_t>((programBytes >> 8) & 0xFF);
  nsf[0x7F] = static_cast<std::uint8_t>((programBytes >> 16) & 0xFF);
  std::vector<std::uint8_t> times, fades, labels;
  for (const TrackListing& track : tracks) {
    const std::vector<std::uint8_t> time = milliseconds(track.length.milliseconds);
    const std::vector<std::uint8_t> fade = milliseconds(track.length.fadeMilliseconds);
    times.insert(times.end(), time.begin(), time.end());
    fades.insert(fades.end(), fade.begin(), fade.end());
    std::copy_if(track.name.begin(), track.name.end(), std::back_inserter(labels),
                 [](char c) { return c != 0; });
    labels.push_back(0);
  }
  appendChunk(nsf, "time", times);
  appendChunk(nsf, "fade", fades);
  if (tracks.size() > 1) appendChunk(nsf, "tlbl", labels);
  appendChunk(nsf, "NEND", {});
  return nsf;
}

}  // namespace tambrel::driver
