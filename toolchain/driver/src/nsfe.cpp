#include "tambrel/driver/nsfe.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace tambrel::driver {
namespace {

constexpr std::size_t kHeaderSize = 128;

void appendLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
}

void appendChunk(std::vector<std::uint8_t>& out, std::string_view id,
                 std::span<const std::uint8_t> data) {
  appendLittleEndian(out, static_cast<std::uint32_t>(data.size()), 4);
  out.insert(out.end(), id.begin(), id.end());
  out.insert(out.end(), data.begin(), data.end());
}

// A header text field: up to its NUL, at most 32 bytes.
void appendText(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> field) {
  const auto end = std::find(field.begin(), field.end(), 0);
  out.insert(out.end(), field.begin(), end);
  out.push_back(0);
}

}  // namespace

std::vector<std::uint8_t> nsfeFile(std::span<const std::uint8_t> nsf,
                                   const std::vector<TrackListing>& tracks) {
  std::vector<std::uint8_t> out{'N', 'S', 'F', 'E'};
  std::vector<std::uint8_t> info(nsf.begin() + 0x08, nsf.begin() + 0x0E);  // load, init, play
  info.push_back(nsf[0x7A]);                                               // region
  info.push_back(nsf[0x7B]);                                               // expansion chips
  info.push_back(nsf[0x06]);                                               // songs
  info.push_back(static_cast<std::uint8_t>(nsf[0x07] - 1));  // first song, from 0 here
  appendChunk(out, "INFO", info);

  const std::span<const std::uint8_t> banks = nsf.subspan(0x70, 8);
  if (std::any_of(banks.begin(), banks.end(), [](std::uint8_t bank) { return bank != 0; })) {
    appendChunk(out, "BANK", banks);
  }
  // NSF2 gives the program data's length; its chunks follow, which NSFe has as its own.
  std::size_t programBytes = nsf.size() - kHeaderSize;
  if (nsf[0x05] >= 2) {
    const std::size_t given = nsf[0x7D] | (nsf[0x7E] << 8) | (nsf[0x7F] << 16);
    if (given != 0) programBytes = std::min(programBytes, given);
  }
  appendChunk(out, "DATA", nsf.subspan(kHeaderSize, programBytes));

  std::vector<std::uint8_t> authors;
  for (std::size_t field : {0x0E, 0x2E, 0x4E}) appendText(authors, nsf.subspan(field, 32));
  authors.push_back(0);  // no ripper: the file is made, not ripped
  appendChunk(out, "auth", authors);

  std::vector<std::uint8_t> times, fades, labels;
  for (const TrackListing& track : tracks) {
    appendLittleEndian(times, static_cast<std::uint32_t>(track.length.milliseconds), 4);
    appendLittleEndian(fades, static_cast<std::uint32_t>(track.length.fadeMilliseconds), 4);
    // A NUL would end the name early and shift every name after it.
    std::copy_if(track.name.begin(), track.name.end(), std::back_inserter(labels),
                 [](char c) { return c != 0; });
    labels.push_back(0);
  }
  appendChunk(out, "time", times);
  appendChunk(out, "fade", fades);
  appendChunk(out, "tlbl", labels);
  appendChunk(out, "NEND", {});
  return out;
}

}  // namespace tambrel::driver
