#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tambrel::driver::testing {

// What the 6502 below reads and writes. Stack pushes are told apart from
// other writes, so that a test can check that the program itself never
// touches the stack page.
class Bus {
 public:
  enum class Access : std::uint8_t { Data, Stack };
  virtual ~Bus() = default;
  virtual std::uint8_t read(std::uint16_t address) = 0;
  virtual void write(std::uint16_t address, std::uint8_t value, Access access) = 0;
};

// The official NMOS 6502 instructions, enough to run a sound driver's
// routines one call at a time and to stop at anything an NSF must not do.
class Cpu6502 {
 public:
  explicit Cpu6502(Bus& bus) : bus_(bus) {}

  // Runs the routine at `address` as the NSF player does (JSR with A and X
  // set) until it returns. Returns an empty string, or what went wrong: an
  // illegal or forbidden instruction, or too many instructions.
  std::string call(std::uint16_t address, std::uint8_t a, std::uint8_t x);

  // The deepest the routine went below the caller's stack pointer, in bytes.
  int deepestStack() const { return deepest_; }

 private:
  std::string step();
  std::uint8_t fetch() { return bus_.read(pc_++); }
  std::uint16_t fetchWord();
  void push(std::uint8_t value);
  std::uint8_t pull();
  void setZeroNegative(std::uint8_t value);
  std::uint16_t operandAddress(int mode);
  void compare(std::uint8_t reg, std::uint8_t value);
  void addWithCarry(std::uint8_t value);
  std::uint8_t shift(int operation, std::uint8_t value);
  void branch(bool taken);

  Bus& bus_;
  std::uint8_t a_ = 0, x_ = 0, y_ = 0, sp_ = 0xFD;
  bool carry_ = false, zero_ = false, overflow_ = false, negative_ = false;
  std::uint16_t pc_ = 0;
  int deepest_ = 0;
  std::uint8_t callerSp_ = 0xFD;
};

}  // namespace tambrel::driver::testing
