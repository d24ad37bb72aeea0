#include <gtest/gtest.h>

#include <array>

#include "song_fixture.hpp"
#include "tambrel/driver/driver_image.hpp"

namespace tambrel::driver::testing {
namespace {

enum class Operand : std::uint8_t { None, Byte, Relative, Address };

struct Opcode {
  Operand operand = Operand::None;
  bool official = false;
};

// The official 6502 instructions by operand form; everything else is an
// illegal opcode that the driver must not contain.
std::array<Opcode, 256> officialOpcodes() {
  std::array<Opcode, 256> table{};
  for (int op :
       {0x00, 0x08, 0x0A, 0x18, 0x28, 0x2A, 0x38, 0x40, 0x48, 0x4A, 0x58, 0x60, 0x68, 0x6A, 0x78,
        0x88, 0x8A, 0x98, 0x9A, 0xA8, 0xAA, 0xB8, 0xBA, 0xC8, 0xCA, 0xD8, 0xE8, 0xEA, 0xF8}) {
    table[std::size_t(op)] = {Operand::None, true};
  }
  for (int op : {0x09, 0x29, 0x49, 0x69, 0xA0, 0xA2, 0xA9, 0xC0, 0xC9, 0xE0, 0xE9, 0x05, 0x06, 0x24,
                 0x25, 0x26, 0x45, 0x46, 0x65, 0x66, 0x84, 0x85, 0x86, 0xA4, 0xA5, 0xA6, 0xC4, 0xC5,
                 0xC6, 0xE4, 0xE5, 0xE6, 0x15, 0x16, 0x35, 0x36, 0x55, 0x56, 0x75, 0x76, 0x94, 0x95,
                 0xB4, 0xB5, 0xD5, 0xD6, 0xF5, 0xF6, 0x96, 0xB6, 0x01, 0x21, 0x41, 0x61, 0x81, 0xA1,
                 0xC1, 0xE1, 0x11, 0x31, 0x51, 0x71, 0x91, 0xB1, 0xD1, 0xF1}) {
    table[std::size_t(op)] = {Operand::Byte, true};
  }
  for (int op : {0x10, 0x30, 0x50, 0x70, 0x90, 0xB0, 0xD0, 0xF0}) {
    table[std::size_t(op)] = {Operand::Relative, true};
  }
  for (int op : {0x0D, 0x0E, 0x20, 0x2C, 0x2D, 0x2E, 0x4C, 0x4D, 0x4E, 0x6D, 0x6E, 0x8C,
                 0x8D, 0x8E, 0xAC, 0xAD, 0xAE, 0xCC, 0xCD, 0xCE, 0xEC, 0xED, 0xEE, 0x1D,
                 0x1E, 0x3D, 0x3E, 0x5D, 0x5E, 0x7D, 0x7E, 0x9D, 0xBC, 0xBD, 0xDD, 0xDE,
                 0xFD, 0xFE, 0x19, 0x39, 0x59, 0x79, 0x99, 0xB9, 0xBE, 0xD9, 0xF9, 0x6C}) {
    table[std::size_t(op)] = {Operand::Address, true};
  }
  return table;
}

bool isRamApuBanksOrRom(unsigned address) {
  return address < 0x0100 || (address >= 0x0200 && address < 0x0800) ||
         (address >= 0x4000 && address <= 0x4017) || (address >= 0x5FF8 && address <= 0x5FFF) ||
         (address >= 0x8000 && address < 0xFFFA);
}

// The driver's code, read instruction by instruction: only official
// instructions, none of those that the NSF rules forbid (SEI, CLI, BRK, RTI,
// TXS), no store through a pointer, and every absolute address in zero page,
// work RAM, the APU, the bank registers (which init sets for an album) or the
// program: never the stack page, where the player's return addresses live.
TEST(DriverRulesTest, CodeUsesOnlyAllowedInstructionsAndAddresses) {
  const DriverImage& driver = driverImage();
  const auto opcodes = officialOpcodes();
  const auto byteAt = [&](unsigned address) { return driver.bytes[address - driver.loadAddress]; };
  unsigned pc = driver.codeStart;
  while (pc < driver.codeEnd) {
    const std::uint8_t op = byteAt(pc);
    SCOPED_TRACE(::testing::Message() << "instruction at $" << std::hex << pc);
    ASSERT_TRUE(opcodes[op].official) << "illegal opcode $" << std::hex << int(op);
    for (int forbidden : {0x78, 0x58, 0x00, 0x40, 0x9A}) EXPECT_NE(op, forbidden);
    // Stores through a pointer could reach any address: the driver only
    // stores to addresses written in its code.
    for (int indirectStore : {0x81, 0x91}) EXPECT_NE(op, indirectStore);
    switch (opcodes[op].operand) {
      case Operand::None:
        pc += 1;
        break;
      case Operand::Byte:
      case Operand::Relative:
        pc += 2;
        break;
      case Operand::Address: {
        const unsigned address = byteAt(pc + 1) | (byteAt(pc + 2) << 8);
        EXPECT_TRUE(isRamApuBanksOrRom(address)) << "address $" << std::hex << address;
        pc += 3;
        break;
      }
    }
  }
  EXPECT_EQ(pc, driver.codeEnd) << "the last instruction runs past the code";
}

TEST(DriverRulesTest, ImageLoadsAt8000WithEntryPointsInTheCode) {
  const DriverImage& driver = driverImage();
  EXPECT_EQ(driver.loadAddress, 0x8000);
  EXPECT_EQ(driver.codeStart, 0x8000);
  EXPECT_EQ(driver.songHeader, driver.loadAddress + driver.bytes.size());
  const auto nsf = nsfOf(songOf(Voice::Pulse1, {note(253, 10)}));
  const auto word = [&](std::size_t offset) {
    return unsigned(nsf[offset] | nsf[offset + 1] << 8);
  };
  EXPECT_EQ(word(0x08), 0x8000u);
  for (unsigned entry : {word(0x0A), word(0x0C)}) {
    EXPECT_GE(entry, driver.codeStart);
    EXPECT_LT(entry, driver.codeEnd);
  }
  EXPECT_TRUE(std::equal(driver.bytes.begin(), driver.bytes.end(), nsf.begin() + 128));
}

// The fullest image, samples up to the last place they may go, stops short
// of the vectors at $FFFA.
TEST(DriverRulesTest, NothingIsPlacedAtTheVectors) {
  Song song = songOf(Voice::Dpcm, {note(0, 10)});
  for (int i = 0; i < 4; ++i) {
    song.samples[i] = Sample{std::vector<std::uint8_t>(4081, std::uint8_t(i)), 15};
  }
  const auto nsf = nsfOf(song);
  ASSERT_FALSE(nsf.empty());
  EXPECT_LE(0x8000 + nsf.size() - 128, 0xFFFAu);
}

}  // namespace
}  // namespace tambrel::driver::testing
