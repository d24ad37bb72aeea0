// Counts the driver's play routine in CPU cycles per call, exactly: sim65
// runs init and then play n times for every n up to the song's length, and
// the difference between consecutive runs is one call (its JSR and RTS
// included). Usage: driver_cycles [FRAMES] [--each] [--effects] [SONG.mml...];
// the songs given (the examples) are compiled here and counted the same way.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <numeric>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "benchmark_song.hpp"
#include "sim65_runner.hpp"
#include "tambrel/driver/driver_image.hpp"
#include "tambrel/driver/nsf_builder.hpp"
#include "tambrel/mml/compiler.hpp"
#include "tambrel/mml/dmc_sound_converter.hpp"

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

// The cycles of every call of play over frames frames of the NSF: init's
// (with the harness's start) apart, then call n of play for frame n.
struct Cycles {
  std::uint64_t init = 0;
  std::vector<std::uint64_t> perCall;
};

Cycles countCycles(tambrel::bench::Sim65Runner& sim65, const std::vector<std::uint8_t>& nsf,
                   std::size_t frames) {
  std::vector<std::uint64_t> totals;
  for (std::size_t plays = 0; plays <= frames; ++plays) {
    totals.push_back(sim65.cycles(harness(nsf, plays), kHarnessAddress));
  }
  Cycles cycles;
  cycles.init = totals[0];
  for (std::size_t i = 1; i < totals.size(); ++i)
    cycles.perCall.push_back(totals[i] - totals[i - 1]);
  return cycles;
}

double averageOf(const std::vector<std::uint64_t>& values) {
  return double(std::accumulate(values.begin(), values.end(), 0ull)) / double(values.size());
}

// The frames on which a voice is back at its loop target, from the second
// pass on, up to `frames`: pass k starts on floor(start + 1/2 + k x pass).
std::vector<std::size_t> loopWraps(const tambrel::driver::Song& song, std::size_t frames) {
  std::vector<std::size_t> wraps;
  for (const tambrel::driver::Track& track : song.tracks) {
    if (!track.loop || track.events.empty()) continue;
    const tambrel::driver::FrameTime start = track.loop->start, pass = track.loop->passLength;
    if (pass.num == 0) continue;
    const std::uint64_t den = 2 * start.den * pass.den;
    for (std::uint64_t k = 1;; ++k) {
      const std::uint64_t frame =
          (2 * start.num * pass.den + start.den * pass.den + 2 * k * pass.num * start.den) / den;
      if (frame > frames) break;
      wraps.push_back(frame);
    }
  }
  return wraps;
}

// The peak over the frames in `wraps` (from 1, as call n of play is frame
// n) and the frame where it happens, as words.
std::string wrapPeak(const std::vector<std::uint64_t>& perCall,
                     const std::vector<std::size_t>& wraps) {
  std::uint64_t peak = 0;
  std::size_t peakFrame = 0;
  for (const std::size_t frame : wraps) {
    if (frame >= 1 && frame <= perCall.size() && perCall[frame - 1] > peak) {
      peak = perCall[frame - 1];
      peakFrame = frame;
    }
  }
  if (peakFrame == 0) return "no loop wrap";
  return "at the loop wraps " + std::to_string(peak) + " (frame " + std::to_string(peakFrame) + ")";
}

// An example song, compiled in this process as the program's export does.
tambrel::mml::CompileResult compiledSong(const std::filesystem::path& song) {
  std::ifstream input(song, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
  if (!input.good() && !input.eof()) throw std::runtime_error("cannot read " + song.string());
  tambrel::mml::CompileOptions options;
  options.sourceDirectory = song.parent_path().empty() ? "." : song.parent_path();
  options.soundConverter = tambrel::mml::dmcSoundConverter();
  tambrel::mml::CompileResult result =
      tambrel::mml::compileSource(bytes, song.filename().string(), options);
  if (result.hasErrors) throw std::runtime_error(song.string() + " does not compile");
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t maxFrames = (0x8000 - kHarnessAddress - 16) / 3;
  std::size_t frames = 800;  // the whole loop and the start of its second pass
  bool each = false;
  auto effects = tambrel::bench::BenchmarkEffects::None;
  std::vector<std::filesystem::path> songs;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--each") {
      each = true;
    } else if (std::string_view(argv[i]) == "--effects") {
      effects = tambrel::bench::BenchmarkEffects::All;
    } else if (std::string_view(argv[i]).ends_with(".mml")) {
      songs.emplace_back(argv[i]);
    } else {
      frames = std::min<std::size_t>(std::strtoul(argv[i], nullptr, 10), maxFrames);
    }
  }
  try {
    const tambrel::driver::Song benchmark = tambrel::bench::benchmarkSong(effects);
    const auto build = tambrel::driver::buildNsf(benchmark);
    if (build.image.empty()) throw std::runtime_error("the benchmark song does not fit");
    tambrel::bench::Sim65Runner sim65(TAMBREL_SIM65);
    const Cycles cycles = countCycles(sim65, build.image, frames);
    const std::vector<std::uint64_t>& perCall = cycles.perCall;
    const std::uint64_t peak = *std::max_element(perCall.begin(), perCall.end());
    const double average = averageOf(perCall);
    // Init plays frame 0, so call n of play is frame n.
    const auto peakFrame = std::max_element(perCall.begin(), perCall.end()) - perCall.begin() + 1;
    std::printf("driver: %zu bytes; benchmark song NSF: %zu bytes\n",
                tambrel::driver::driverImage().bytes.size(), build.image.size());
    std::printf("init and harness start: %llu cycles\n",
                static_cast<unsigned long long>(cycles.init));
    std::printf(
        "play over %zu frames (JSR and RTS included): average %.1f cycles, peak %llu "
        "cycles (frame %td), %s; targets: average <= 900, peak <= 2000\n",
        perCall.size(), average, static_cast<unsigned long long>(peak), peakFrame,
        wrapPeak(perCall, loopWraps(benchmark, perCall.size())).c_str());
    if (each) {
      for (std::size_t i = 0; i < perCall.size(); ++i) {
        std::printf("frame %zu: %llu cycles\n", i + 1, static_cast<unsigned long long>(perCall[i]));
      }
    }
    // The examples are reported beside it; the targets are the benchmark song's.
    for (const std::filesystem::path& song : songs) {
      const tambrel::mml::CompileResult compiled = compiledSong(song);
      const Cycles songCycles = countCycles(sim65, compiled.nsf, frames);
      const auto songPeak = std::max_element(songCycles.perCall.begin(), songCycles.perCall.end());
      std::printf("%s over %zu frames: average %.1f cycles, peak %llu cycles (frame %td), %s\n",
                  song.filename().c_str(), songCycles.perCall.size(), averageOf(songCycles.perCall),
                  static_cast<unsigned long long>(*songPeak),
                  songPeak - songCycles.perCall.begin() + 1,
                  wrapPeak(songCycles.perCall, loopWraps(compiled.song, songCycles.perCall.size()))
                      .c_str());
    }
    return average <= 900 && peak <= 2000 ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "driver_cycles: %s\n", error.what());
    return 2;
  }
}
