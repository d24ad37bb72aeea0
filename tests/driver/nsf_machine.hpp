/*
 * Gives the CPU a bus on which NSF code can run without sound output. Reads come from flat memory
 * or through eight bank slots, and writes are sorted by address into memory, slots or the APU log.
 * Breaches are collected as text while the run goes on, so the caller has to check them and clear
 * the log between calls.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cpu6502.hpp"

namespace tambrel::driver::testing {

// The NES as an NSF program sees it: RAM, the APU's registers and the image
// from $8000, in 4 KB banks when the header gives any. It notes every APU
// write and every access an NSF must not make.
class NsfMachine : public Bus {
 public:
  NsfMachine(const std::vector<std::uint8_t>& nsf, std::uint8_t ramFill) {
    memory_.fill(0);
    std::fill(memory_.begin(), memory_.begin() + 0x800, ramFill);
    std::copy(nsf.begin() + 0x70, nsf.begin() + 0x78, slots_.begin());
    // Eight zero bytes in the header mean no banking; one nonzero byte turns it on for all slots.
    banked_ = std::any_of(slots_.begin(), slots_.end(), [](std::uint8_t bank) { return bank; });
    if (banked_) {
      program_.assign(nsf.begin() + 128, nsf.end());
    } else {
      std::copy(nsf.begin() + 128, nsf.end(), memory_.begin() + 0x8000);
    }
  }

  std::uint8_t read(std::uint16_t address) override {
    if (!banked_ || address < 0x8000) return memory_[address];
    // With 5 in slot 1, $9234 reads program byte 0x5234; past the program's end it reads 0.
    const std::size_t at = slots_[(address - 0x8000) >> 12] * 0x1000u + (address & 0xFFF);
    return at < program_.size() ? program_[at] : 0;
  }

  void write(std::uint16_t address, std::uint8_t value, Access access) override {
    std::ostringstream fault;
    // Adding 0 makes the byte an int, which prints as a number, not a character.
    fault << std::hex << "writes $" << value + 0 << " to $" << address;
    if (address < 0x100) {
      memory_[address] = value;
    } else if (address < 0x200) {
      if (access != Access::Stack) faults.push_back(fault.str() + ", the stack page");
      memory_[address] = value;
    } else if (address >= 0x4000 && address <= 0x4015 && address != 0x4014) {
      if (address == 0x4010 && (value & 0x80)) faults.push_back(fault.str() + ": a DMC interrupt");
      apuWrites.push_back({address, value});
    } else if (address >= 0x5FF8 && address <= 0x5FFF && banked_) {
      slots_[address - 0x5FF8] = value;
    } else {
      // The write is dropped, so RAM from $0200 up keeps its fill.
      faults.push_back(fault.str() + ", outside the zero page and the APU");
    }
  }

  std::vector<std::pair<std::uint16_t, std::uint8_t>> apuWrites;
  std::vector<std::string> faults;

 private:
  std::array<std::uint8_t, 0x10000> memory_{};
  std::array<std::uint8_t, 8> slots_{};
  bool banked_ = false;
  std::vector<std::uint8_t> program_;
};

}  // namespace tambrel::driver::testing
