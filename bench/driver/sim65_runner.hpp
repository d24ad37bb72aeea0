#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tambrel/testing/temporary_folder.hpp"

namespace tambrel::bench {

// Runs 6502 programs in cc65's simulator and reads back the cycles each used.
// Programs go to a private temporary folder that lives as long as the runner.
class Sim65Runner {
 public:
  explicit Sim65Runner(std::string executable);

  // `image` is loaded at `loadAddress` and started there; the program ends by
  // jumping to sim65's exit hook at $FFF9. Throws std::runtime_error when
  // sim65 cannot run it.
  std::uint64_t cycles(const std::vector<std::uint8_t>& image, std::uint16_t loadAddress);

 private:
  std::string executable_;
  testing::TemporaryFolder folder_{"tambrel-sim65-"};
};

}  // namespace tambrel::bench
