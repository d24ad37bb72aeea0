// Counts the driver's play routine in CPU cycles per call, exactly: sim65
// runs init and then play n times for every n up to the song's length, and
// the difference between consecutive runs is one call (its JSR and RTS
// included). Usage: driver_cycles [FRAMES] [--each] [--effects]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <initializer_list>
#include <numeric>
#include <string_view>

#include "benchmark_song.hpp"
#include "sim65_runner.hpp"
#include "tambrel/driver/driver_image.hpp"
#include "tambrel/driver/nsf_builder.hpp"

namespace {

constexpr std::uint16_t kHarnessAddress = 0x0200;
constexpr std::size_t kNsfHeader = 128;

// init once, then `plays` calls of play written out one after another, so
// that every call costs the harness the same, then sim65's exit.
std::vector<std::uint8_t> harness(const std::vector<std::uint8_t>& nsf, std::size_t plays) {
  const auto& driver = tambrel::driver::driverImage();
  std::vector<std::uint8_t> code;
  const auto emit = [&](std::initializer_list<unsigned> bytes) {
    for (unsigned byte : bytes) code.push_back(static_cast<std::uint8_t>(byte));
  };
  const auto call = [&](unsigned address) { emit({0x20, address & 0xFF, address >> 8}); };
  emit({0xA9, 0x00, 0xAA});  // lda #0, tax: song 1, NTSC
  call(driver.init);
  for (std::size_t i = 0; i < plays; ++i) call(driver.play);
  emit({0xA9, 0x00, 0x4C, 0xF9, 0xFF});  // lda #0, jmp $FFF9
  code.resize(driver.loadAddress - kHarnessAddress, 0);
  code.insert(code.end(), nsf.begin() + kNsfHeader, nsf.end());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t maxFrames = (0x8000 - kHarnessAddress - 16) / 3;
  std::size_t frames = 800;  // the whole loop and the start of its second pass
  bool each = false;
  auto effects = tambrel::bench::BenchmarkEffects::None;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--each") {
      each = true;
    } else if (std::string_view(argv[i]) == "--effects") {
      effects = tambrel::bench::BenchmarkEffects::All;
    } else {
      frames = std::min<std::size_t>(std::strtoul(argv[i], nullptr, 10), maxFrames);
    }
  }
  try {
    const auto build = tambrel::driver::buildNsf(tambrel::bench::benchmarkSong(effects));
    if (build.image.empty()) throw std::runtime_error("the benchmark song does not fit");
    tambrel::bench::Sim65Runner sim65(TAMBREL_SIM65);
    std::vector<std::uint64_t> totals;
    for (std::size_t plays = 0; plays <= frames; ++plays) {
      totals.push_back(sim65.cycles(harness(build.image, plays), kHarnessAddress));
    }
    std::vector<std::uint64_t> perCall;
    for (std::size_t i = 1; i < totals.size(); ++i) perCall.push_back(totals[i] - totals[i - 1]);
    const std::uint64_t init = totals[0];
    const std::uint64_t peak = *std::max_element(perCall.begin(), perCall.end());
    const double average =
        double(std::accumulate(perCall.begin(), perCall.end(), 0ull)) / double(perCall.size());
    // Init plays frame 0, so call n of play is frame n.
    const auto peakFrame = std::max_element(perCall.begin(), perCall.end()) - perCall.begin() + 1;
    std::printf("driver: %zu bytes; benchmark song NSF: %zu bytes\n",
                tambrel::driver::driverImage().bytes.size(), build.image.size());
    std::printf("init and harness start: %llu cycles\n", static_cast<unsigned long long>(init));
    std::printf(
        "play over %zu frames (JSR and RTS included): average %.1f cycles, peak %llu "
        "cycles (frame %td); targets: average <= 900, peak <= 2000\n",
        perCall.size(), average, static_cast<unsigned long long>(peak), peakFrame);
    if (std::getenv("TAMBREL_BENCH_FRAMES")) {
      for (std::size_t i = 0; i < perCall.size(); ++i)
        std::printf("%zu %llu\n", i, (unsigned long long)perCall[i]);
    }
    if (each) {
      for (std::size_t i = 0; i < perCall.size(); ++i) {
        std::printf("frame %zu: %llu cycles\n", i + 1, static_cast<unsigned long long>(perCall[i]));
      }
    }
    return average <= 900 && peak <= 2000 ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "driver_cycles: %s\n", error.what());
    return 2;
  }
}
