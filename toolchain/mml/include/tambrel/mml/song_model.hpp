#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tambrel/driver/song.hpp"
#include "tambrel/mml/channel.hpp"
#include "tambrel/mml/command_table.hpp"
#include "tambrel/mml/diagnostic.hpp"

// The song as written: each channel's commands in file order, with where
// each one stands in the source.
namespace tambrel::mml {

struct Length {
  // Default: the `l` length with these dots added, as in `c.`.
  enum class Unit : std::uint8_t { NoteValue, Frames, Default };
  Unit unit = Unit::NoteValue;
  std::uint8_t dots = 0;
  std::int32_t value = 4;  // 1/value of a whole note, or a number of frames
};

// A note's chord, `c:047/2`: its semitones above the note, one a frame
// each, or `frames` each, in turn. Packed: a digit in each 4 bits from the
// lowest, their count above them, then the frames; 0: no chord.
struct Chord {
  std::uint32_t packed = 0;

  static constexpr std::size_t kMaxNotes = 4;
  static Chord of(const std::vector<int>& semitones, int frames) {
    Chord chord;
    for (std::size_t i = 0; i < semitones.size() && i < kMaxNotes; ++i) {
      chord.packed |= static_cast<std::uint32_t>(semitones[i] & 0xF) << (4 * i);
    }
    chord.packed |= static_cast<std::uint32_t>(std::min(semitones.size(), kMaxNotes)) << 16;
    chord.packed |= static_cast<std::uint32_t>(frames & 0xFF) << 20;
    return chord;
  }
  std::size_t size() const { return (packed >> 16) & 0xF; }
  int semitone(std::size_t i) const { return static_cast<int>((packed >> (4 * i)) & 0xF); }
  int frames() const { return static_cast<int>((packed >> 20) & 0xFF); }
  bool operator==(const Chord&) const = default;
};

// Kept small: a long song has hundreds of thousands of them.
struct Command {
  CommandKind kind = CommandKind::Rest;
  char letter = 0;               // a note's letter, for messages
  std::uint16_t characters = 1;  // the length of its text, from `location` on
  Location location;
  std::int32_t value = 0;  // the number; for a note its semitone from c, accidentals included
  // Unit Default without dots: the default length, as none is written.
  Length length{Length::Unit::Default, 0, 0};
  Chord chord;  // a note's, after ':'; none: 0
  // For `[`, `|` and `]`: the index of the command that closes the repeat
  // (for `]`, of the one that opens it).
  std::uint32_t partner = 0;
};

// A channel's commands, in blocks that stay where they are as it grows: a
// long channel is never copied into room twice its size, which would hold
// it twice over at once.
class CommandList {
 public:
  CommandList() = default;
  CommandList(CommandList&& other) noexcept
      : blocks_(std::move(other.blocks_)), size_(std::exchange(other.size_, 0)) {}
  CommandList& operator=(CommandList&& other) noexcept {
    blocks_ = std::move(other.blocks_);
    size_ = std::exchange(other.size_, 0);
    return *this;
  }
  CommandList(const CommandList& other) {
    for (std::size_t index = 0; index < other.size(); ++index) push_back(other[index]);
  }
  CommandList& operator=(const CommandList& other) {
    if (this != &other) *this = CommandList(other);
    return *this;
  }

  std::size_t size() const { return size_; }
  Command& operator[](std::size_t index) {
    return blocks_[index >> kBlockShift].get()[index & kBlockMask];
  }
  const Command& operator[](std::size_t index) const {
    return blocks_[index >> kBlockShift].get()[index & kBlockMask];
  }
  void push_back(const Command& command) {
    if ((size_ >> kBlockShift) == blocks_.size()) {
      blocks_.emplace_back(std::allocator<Command>().allocate(kBlockSize));
    }
    std::construct_at(&(*this)[size_], command);
    ++size_;
  }
  // Keeps the first `size` commands, and the room of the others.
  void truncate(std::size_t size) { size_ = std::min(size, size_); }
  void clear() { size_ = 0; }

  // Calls visit(index, command) for each in order, a block at a time.
  template <typename Visit>
  void forEach(Visit&& visit) const {
    for (std::size_t first = 0; first < size_; first += kBlockSize) {
      const Command* block = blocks_[first >> kBlockShift].get();
      const std::size_t count = std::min(kBlockSize, size_ - first);
      for (std::size_t offset = 0; offset < count; ++offset) visit(first + offset, block[offset]);
    }
  }

 private:
  static constexpr std::size_t kBlockShift = 8;  // 256 commands, 8 KiB a block
  static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockShift;
  static constexpr std::size_t kBlockMask = kBlockSize - 1;
  // Commands are trivially destroyed: a block is only given back.
  static_assert(std::is_trivially_destructible_v<Command>);
  struct FreeBlock {
    void operator()(Command* block) const {
      std::allocator<Command>().deallocate(block, kBlockSize);
    }
  };

  std::vector<std::unique_ptr<Command, FreeBlock>> blocks_;
  std::size_t size_ = 0;
};

struct ChannelScore {
  CommandList commands;
};

struct EnvelopeDefinition {
  Location location;
  std::vector<int> levels;
  std::optional<std::size_t> loopIndex;
  std::optional<std::size_t> releaseIndex;  // the levels after '>', played after the gate
};

// `@m n = { delay, speed, depth }`.
struct VibratoDefinition {
  Location location;
  int delay = 0;  // frames before the swing
  int speed = 1;  // frames of a quarter swing
  int depth = 0;  // cents, 0: none
};

// `@h n = { speed, direction, shift }`: the pulse's hardware sweep.
struct SweepDefinition {
  Location location;
  int speed = 1;      // half frames between the period's changes, 1 to 8
  bool down = false;  // the period grows: the pitch falls
  int shift = 1;      // the period changes by itself shifted right this far; 0: no sweep
};

struct SampleDefinition {
  Location location;
  Location fileLocation;
  std::string file;
  int rate = 15;
};

struct HeaderText {
  std::string text;
  Location location;
};

struct SongModel {
  HeaderText title, composer, copyright;
  HeaderText name;  // `#SONG`'s text: the song's own name in an album; none: the title
  bool octaveReversed = false;
  std::optional<int> tempo;                      // `#TEMPO`: where every channel's tempo starts
  driver::Region region = driver::Region::Ntsc;  // `#REGION`
  std::array<ChannelScore, kChannelCount> channels;
  std::map<int, EnvelopeDefinition> envelopes;
  std::map<int, EnvelopeDefinition> dutyEnvelopes;   // levels: pulse duties, 0 to 3
  std::map<int, EnvelopeDefinition> pitchEnvelopes;  // levels: timer steps up, -127 to 127
  std::map<int, VibratoDefinition> vibratos;
  std::map<int, SweepDefinition> sweeps;
  std::map<int, EnvelopeDefinition> arpeggios;  // levels: semitones up, -63 to 63
  std::map<int, SampleDefinition> samples;

  ChannelScore& score(Channel channel) { return channels[static_cast<std::size_t>(channel)]; }
  const ChannelScore& score(Channel channel) const {
    return channels[static_cast<std::size_t>(channel)];
  }
};

}  // namespace tambrel::mml
