/*
 * Interprets 6502 machine code over a Bus, running one subroutine at a time as if a caller had
 * jumped to it. call() pushes a made-up return address and repeats step() until the program
 * counter arrives there, an instruction is refused or the limit is reached. step() first handles
 * the opcodes that fit no pattern, then decodes the others from their bit fields, using
 * operandAddress() to consume the operand bytes. Instruction fetches go through the bus too. Y,
 * the flags and the stack pointer carry over from one call to the next, while A and X are set
 * anew.
 */
#include "cpu6502.hpp"

#include <algorithm>
#include <sstream>

namespace tambrel::driver::testing {

namespace {

// Passed as int because the header does not know this type; step() uses -1 for a combination that
// has no mode.
enum Mode {
  kImmediate,
  kZeroPage,
  kZeroPageX,
  kZeroPageY,
  kAbsolute,
  kAbsoluteX,
  kAbsoluteY,
  kIndirectX,
  kIndirectY
};

constexpr std::uint16_t kReturnSentinel = 0xFFF0;  // where the fake caller's RTS lands
constexpr int kMaxInstructions = 100000;

std::string hex(unsigned value) {
  std::ostringstream out;
  out << '$' << std::hex << std::uppercase << value;
  return out.str();
}

}  // namespace

std::uint16_t Cpu6502::fetchWord() {
  // The low byte comes first in memory. It needs its own statement, since C++ does not fix which
  // side of "|" is evaluated first. Bytes 0x34 0x12 give 0x1234.
  const std::uint8_t low = fetch();
  return static_cast<std::uint16_t>(low | fetch() << 8);
}

// Writes first and then moves down, so sp_ names the next free byte. deepest_ includes the return
// address from call(): from 0xFD, its two pushes leave 0xFB and a depth of 2. It is not reset
// between calls.
void Cpu6502::push(std::uint8_t value) {
  bus_.write(static_cast<std::uint16_t>(0x100 | sp_), value, Bus::Access::Stack);
  --sp_;
  deepest_ = std::max(deepest_, int(callerSp_) - int(sp_));
}

std::uint8_t Cpu6502::pull() {
  ++sp_;
  return bus_.read(static_cast<std::uint16_t>(0x100 | sp_));
}

void Cpu6502::setZeroNegative(std::uint8_t value) {
  zero_ = value == 0;
  negative_ = value & 0x80;
}

// Moves pc_ past the operand, so it must run exactly once per instruction.
std::uint16_t Cpu6502::operandAddress(int mode) {
  switch (mode) {
    case kZeroPage:
      return fetch();
    case kZeroPageX:
      // Indexing stays within page zero: 0xF0 + 0x20 gives 0x10, not 0x110.
      return static_cast<std::uint8_t>(fetch() + x_);
    case kZeroPageY:
      return static_cast<std::uint8_t>(fetch() + y_);
    case kAbsolute:
      return fetchWord();
    case kAbsoluteX:
      return static_cast<std::uint16_t>(fetchWord() + x_);
    case kAbsoluteY:
      return static_cast<std::uint16_t>(fetchWord() + y_);
    case kIndirectX: {
      const auto pointer = static_cast<std::uint8_t>(fetch() + x_);
      // The pointer wraps as well: one at 0xFF has its high byte at 0x00.
      return static_cast<std::uint16_t>(bus_.read(pointer) |
                                        bus_.read(static_cast<std::uint8_t>(pointer + 1)) << 8);
    }
    case kIndirectY: {
      const std::uint8_t pointer = fetch();
      const auto base = static_cast<std::uint16_t>(
          bus_.read(pointer) | bus_.read(static_cast<std::uint8_t>(pointer + 1)) << 8);
      // Y is added to the address that was read, not to the pointer, and may carry into the next
      // page.
      return static_cast<std::uint16_t>(base + y_);
    }
    default:
      return pc_++;  // immediate: the operand is the next byte
  }
}

void Cpu6502::compare(std::uint8_t reg, std::uint8_t value) {
  // Carry means "no borrow": 0x10 against 0x20 clears it and leaves 0xF0, which sets negative.
  // Overflow is untouched.
  carry_ = reg >= value;
  setZeroNegative(static_cast<std::uint8_t>(reg - value));
}

void Cpu6502::addWithCarry(std::uint8_t value) {
  const unsigned sum = a_ + value + (carry_ ? 1u : 0u);
  // Set when both inputs have the same sign and the sum has the other: 0x50 + 0x50 = 0xA0 sets
  // overflow but not carry. Must come before a_ is replaced.
  overflow_ = (~(a_ ^ value) & (a_ ^ sum) & 0x80) != 0;
  carry_ = sum > 0xFF;
  a_ = static_cast<std::uint8_t>(sum);
  setZeroNegative(a_);
}

// 0 ASL, 1 ROL, 2 LSR, 3 ROR, 6 DEC, 7 INC
std::uint8_t Cpu6502::shift(int operation, std::uint8_t value) {
  std::uint8_t result = value;
  switch (operation) {
    case 0:
      carry_ = value & 0x80;
      result = static_cast<std::uint8_t>(value << 1);
      break;
    case 1:
      // The old carry enters the result before the bit shifted out replaces it; ROR below keeps
      // the same order.
      result = static_cast<std::uint8_t>(value << 1 | (carry_ ? 1 : 0));
      carry_ = value & 0x80;
      break;
    case 2:
      carry_ = value & 1;
      result = static_cast<std::uint8_t>(value >> 1);
      break;
    case 3:
      result = static_cast<std::uint8_t>(value >> 1 | (carry_ ? 0x80 : 0));
      carry_ = value & 1;
      break;
    case 6:
      result = static_cast<std::uint8_t>(value - 1);
      break;
    default:
      result = static_cast<std::uint8_t>(value + 1);
      break;
  }
  setZeroNegative(result);
  return result;
}

void Cpu6502::branch(bool taken) {
  // The offset is fetched even if the branch is not taken, to step over it. It counts from the
  // next instruction: at 0x8000, offset 0xFE leads from 0x8002 back to 0x8000.
  const auto offset = static_cast<std::int8_t>(fetch());
  if (taken) pc_ = static_cast<std::uint16_t>(pc_ + offset);
}

std::string Cpu6502::call(std::uint16_t address, std::uint8_t a, std::uint8_t x) {
  a_ = a;
  x_ = x;
  callerSp_ = sp_;
  // One less than the sentinel, high byte first, because RTS adds one to the address it pulls.
  push((kReturnSentinel - 1) >> 8);
  push((kReturnSentinel - 1) & 0xFF);
  pc_ = address;
  for (int i = 0; i < kMaxInstructions; ++i) {
    // Tested before each step, so nothing is fetched from the sentinel. The routine has to return
    // within 99999 instructions, as no test follows the last step.
    if (pc_ == kReturnSentinel) return {};
    if (std::string fault = step(); !fault.empty()) return fault;
  }
  return "no return after " + std::to_string(kMaxInstructions) + " instructions";
}

std::string Cpu6502::step() {
  const std::uint16_t at = pc_;
  const std::uint8_t op = fetch();
  const auto illegal = [&] { return "illegal opcode " + hex(op) + " at " + hex(at); };
  const auto forbidden = [&] { return "forbidden opcode " + hex(op) + " at " + hex(at); };
  switch (op) {
    // These are real instructions, but the program under test must not use them, so they get a
    // message of their own.
    case 0x00:  // BRK
    case 0x40:  // RTI
    case 0x58:  // CLI
    case 0x78:  // SEI
    case 0x9A:  // TXS
    case 0xF8:  // SED: no decimal mode on the NES either
      return forbidden();
    case 0x20: {
      const std::uint16_t target = fetchWord();
      // The address of the JSR's last byte: a JSR at 0x8000 pushes 0x8002, and RTS continues at
      // 0x8003.
      const auto back = static_cast<std::uint16_t>(pc_ - 1);
      push(back >> 8);
      push(back & 0xFF);
      pc_ = target;
      return {};
    }
    case 0x60: {
      const std::uint8_t low = pull();
      pc_ = static_cast<std::uint16_t>((low | pull() << 8) + 1);
      return {};
    }
    case 0x08:
      // 0x34 sets break, the unused bit and interrupt disable, which have no variables here. PLP
      // ignores them.
      push(static_cast<std::uint8_t>((negative_ ? 0x80 : 0) | (overflow_ ? 0x40 : 0) | 0x34 |
                                     (zero_ ? 2 : 0) | (carry_ ? 1 : 0)));
      return {};
    case 0x28: {
      const std::uint8_t p = pull();
      negative_ = p & 0x80;
      overflow_ = p & 0x40;
      zero_ = p & 2;
      carry_ = p & 1;
      return {};
    }
    case 0x48:
      push(a_);
      return {};
    case 0x68:
      a_ = pull();
      setZeroNegative(a_);
      return {};
    case 0x88:
      setZeroNegative(--y_);
      return {};
    case 0xA8:
      setZeroNegative(y_ = a_);
      return {};
    case 0xC8:
      setZeroNegative(++y_);
      return {};
    case 0xE8:
      setZeroNegative(++x_);
      return {};
    case 0x18:
      carry_ = false;
      return {};
    case 0x38:
      carry_ = true;
      return {};
    case 0x98:
      setZeroNegative(a_ = y_);
      return {};
    case 0xB8:
      overflow_ = false;
      return {};
    case 0xD8:
      return {};  // CLD
    case 0x8A:
      setZeroNegative(a_ = x_);
      return {};
    case 0xAA:
      setZeroNegative(x_ = a_);
      return {};
    case 0xBA:
      setZeroNegative(x_ = sp_);
      return {};
    case 0xCA:
      setZeroNegative(--x_);
      return {};
    case 0xEA:
      return {};
    case 0x4C:
      pc_ = fetchWord();
      return {};
    case 0x6C: {
      // For a pointer of 0x12FF the high byte is read from 0x1200.
      const std::uint16_t pointer = fetchWord();
      // The 6502 does not carry into the pointer's high byte.
      const auto high = static_cast<std::uint16_t>((pointer & 0xFF00) | ((pointer + 1) & 0xFF));
      pc_ = static_cast<std::uint16_t>(bus_.read(pointer) | bus_.read(high) << 8);
      return {};
    }
    default:
      break;
  }

  // 0xBD, for example, splits into group 1, operation 5 and mode bits 7, which is LDA absolute,X.
  const int group = op & 3, operation = op >> 5, modeBits = (op >> 2) & 7;
  // The top two bits pick the flag and bit 5 the value it must have: 0xD0 branches when zero_ is
  // clear, which is BNE.
  if ((op & 0x1F) == 0x10) {
    const bool flags[] = {negative_, overflow_, carry_, zero_};
    branch(flags[operation >> 1] == bool(operation & 1));
    return {};
  }
  if (group == 1) {
    static constexpr int kModes[] = {kIndirectX, kZeroPage,  kImmediate, kAbsolute,
                                     kIndirectY, kZeroPageX, kAbsoluteY, kAbsoluteX};
    // Its bit pattern would mean storing A into an immediate operand.
    if (op == 0x89) return illegal();
    const std::uint16_t address = operandAddress(kModes[modeBits]);
    // Stores leave before the read below, so the bus sees only the write.
    if (operation == 4) {
      bus_.write(address, a_, Bus::Access::Data);
      return {};
    }
    const std::uint8_t value = bus_.read(address);
    switch (operation) {
      case 0:
        setZeroNegative(a_ |= value);
        break;
      case 1:
        setZeroNegative(a_ &= value);
        break;
      case 2:
        setZeroNegative(a_ ^= value);
        break;
      case 3:
        addWithCarry(value);
        break;
      case 5:
        setZeroNegative(a_ = value);
        break;
      case 6:
        compare(a_, value);
        break;
      default:
        // Subtraction adds the complement: 5 - 3 with carry set is 0x05 + 0xFC + 1 = 0x102, giving
        // 2 with carry still set, so no borrow.
        addWithCarry(static_cast<std::uint8_t>(~value));
        break;
    }
    return {};
  }
  if (group == 2) {
    // X cannot index its own load or store, so Y takes its place.
    const bool usesY = operation == 4 || operation == 5;  // STX, LDX
    int mode = -1;
    if (modeBits == 0 && operation == 5) mode = kImmediate;
    if (modeBits == 1) mode = kZeroPage;
    if (modeBits == 3) mode = kAbsolute;
    if (modeBits == 5) mode = usesY ? kZeroPageY : kZeroPageX;
    if (modeBits == 7 && operation != 4) mode = operation == 5 ? kAbsoluteY : kAbsoluteX;
    // The accumulator forms have no operand bytes and must return before an address is worked out.
    if (modeBits == 2 && operation < 4) {
      a_ = shift(operation, a_);
      return {};
    }
    if (mode < 0) return illegal();
    const std::uint16_t address = operandAddress(mode);
    if (operation == 4) {
      bus_.write(address, x_, Bus::Access::Data);
    } else if (operation == 5) {
      setZeroNegative(x_ = bus_.read(address));
    } else {
      bus_.write(address, shift(operation, bus_.read(address)), Bus::Access::Data);
    }
    return {};
  }
  if (group == 0 && operation >= 1) {
    int mode = -1;
    if (modeBits == 0 && operation >= 5) mode = kImmediate;
    if (modeBits == 1 && operation != 2 && operation != 3) mode = kZeroPage;
    if (modeBits == 3) mode = kAbsolute;
    if (modeBits == 5 && (operation == 4 || operation == 5)) mode = kZeroPageX;
    if (modeBits == 7 && operation == 5) mode = kAbsoluteX;
    if (mode < 0) return illegal();
    const std::uint16_t address = operandAddress(mode);
    switch (operation) {
      case 1: {
        // Negative and overflow come from the memory value itself, only zero from the AND. A is
        // unchanged.
        const std::uint8_t value = bus_.read(address);
        zero_ = (a_ & value) == 0;
        negative_ = value & 0x80;
        overflow_ = value & 0x40;
        break;
      }
      case 4:
        bus_.write(address, y_, Bus::Access::Data);
        break;
      case 5:
        setZeroNegative(y_ = bus_.read(address));
        break;
      case 6:
        compare(y_, bus_.read(address));
        break;
      default:
        compare(x_, bus_.read(address));
        break;
    }
    return {};
  }
  return illegal();
}

}  // namespace tambrel::driver::testing
