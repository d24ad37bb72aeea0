#pragma once

#include <cstdint>
#include <span>

namespace tambrel::driver {

// The assembled 6502 driver as linked at build time, and where its entry
// points are. Song data goes at songHeader, right after the driver.
struct DriverImage {
  std::span<const std::uint8_t> bytes;  // loaded at loadAddress
  std::uint16_t loadAddress;
  std::uint16_t init;
  std::uint16_t play;
  std::uint16_t codeStart;  // instructions only from codeStart to codeEnd
  std::uint16_t codeEnd;
  std::uint16_t songHeader;
  std::uint16_t banksPerSong;  // the byte that tells init how many banks a song of an album takes
  std::uint16_t chromaLow;     // the arpeggio's 128 pulse timers, low bytes, then high bytes
  std::uint16_t chromaHigh;
};

const DriverImage& driverImage();

}  // namespace tambrel::driver
