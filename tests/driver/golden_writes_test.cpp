// The APU writes of init and 3000 play calls, for the benchmark song with and
// without effects and for every example, against those the driver made when
// they were recorded: a faster play routine must sound exactly the same.
// TAMBREL_UPDATE_GOLDEN=1 records them anew.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "benchmark_song.hpp"
#include "cpu6502.hpp"
#include "nsf_machine.hpp"
#include "tambrel/driver/driver_image.hpp"
#include "tambrel/driver/nsf_builder.hpp"
#include "tambrel/mml/compiler.hpp"
#include "tambrel/mml/dmc_sound_converter.hpp"

namespace tambrel::driver::testing {
namespace {

// Calls of play after init, so each recording covers 3001 calls in all.
constexpr int kFrames = 3000;
// Past this a golden file holds the writes' hash instead of the writes.
constexpr std::size_t kReadableLimit = 200 * 1024;
const std::filesystem::path kSource = TAMBREL_SOURCE_DIR;

// One line per frame (init is frame 0) that writes: "frame: reg=value ...".
std::string apuWrites(const std::vector<std::uint8_t>& nsf) {
  // One machine and one CPU serve the whole run, since play continues from the RAM and bank slots
  // that init and earlier calls left. RAM starts as zeros, which keeps the run repeatable.
  NsfMachine machine(nsf, 0);
  Cpu6502 cpu(machine);
  const DriverImage& driver = driverImage();
  std::ostringstream out;
  for (int frame = 0; frame <= kFrames; ++frame) {
    // Without this, each line would repeat the writes of the frames before it.
    machine.apuWrites.clear();
    const std::string fault = cpu.call(frame == 0 ? driver.init : driver.play, 0, 0);
    // The checks here are EXPECT because gtest's ASSERT macros return without a value, which a
    // function returning a string can't do.
    EXPECT_EQ(fault, "") << "frame " << frame;
    EXPECT_TRUE(machine.faults.empty()) << "frame " << frame;
    // A silent frame leaves no line; the number that opens each line keeps the gap visible.
    if (machine.apuWrites.empty()) continue;
    out << frame << ':';
    char write[16];
    for (const auto& [address, value] : machine.apuWrites) {
      std::snprintf(write, sizeof write, " %04X=%02X", address, value);
      out << write;
    }
    out << '\n';
  }
  return out.str();
}

// Each byte is XORed in before the multiplication, which wraps modulo 2^64. The unsigned char
// matters: a sign-extended byte above 7F would change the upper bits of the hash.
std::string fnv1a64(const std::string& text) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ull;
  char hex[32];
  std::snprintf(hex, sizeof hex, "fnv1a64 %016llx\n", static_cast<unsigned long long>(hash));
  return hex;
}

std::vector<std::uint8_t> compiledExample(const std::filesystem::path& song) {
  std::ifstream input(song, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
  tambrel::mml::CompileOptions options;
  options.sourceDirectory = song.parent_path();
  options.soundConverter = tambrel::mml::dmcSoundConverter();
  const tambrel::mml::CompileResult result =
      tambrel::mml::compileSource(bytes, song.filename().string(), options);
  // A compile error doesn't stop here; expectGolden still gets the result and rejects an empty
  // image.
  EXPECT_FALSE(result.hasErrors) << song;
  return result.nsf;
}

void expectGolden(const std::string& name, const std::vector<std::uint8_t>& nsf) {
  // ASSERT leaves only this function, so the loop over the examples goes on to the next song.
  ASSERT_FALSE(nsf.empty()) << name;
  const std::string writes = apuWrites(nsf);
  // A text of exactly 204800 bytes is still kept whole; one byte more and only its hash line is
  // stored and compared.
  const std::string recorded = writes.size() <= kReadableLimit ? writes : fnv1a64(writes);
  const std::filesystem::path golden = kSource / "tests/driver/golden" / (name + ".txt");
  // Only the variable's presence counts, so even 0 records anew, and nothing is compared in that
  // run.
  if (std::getenv("TAMBREL_UPDATE_GOLDEN")) {
    std::ofstream(golden, std::ios::binary) << recorded;
    return;
  }
  std::ifstream input(golden, std::ios::binary);
  ASSERT_TRUE(input.good()) << golden;
  const std::string expected{std::istreambuf_iterator<char>(input),
                             std::istreambuf_iterator<char>()};
  // EXPECT_EQ would print both texts, up to 200 KB each, when they differ.
  EXPECT_TRUE(recorded == expected) << name << ": the APU writes differ from " << golden;
}

TEST(GoldenWritesTest, BenchmarkSong) {
  expectGolden("benchmark", buildNsf(bench::benchmarkSong(bench::BenchmarkEffects::None)).image);
}

TEST(GoldenWritesTest, BenchmarkSongWithEveryEffect) {
  expectGolden("benchmark-effects",
               buildNsf(bench::benchmarkSong(bench::BenchmarkEffects::All)).image);
}

TEST(GoldenWritesTest, EveryExample) {
  int examples = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kSource / "examples")) {
    if (entry.path().extension() != ".mml") continue;
    ++examples;
    // The stem picks the golden file, so an example must not be called benchmark or
    // benchmark-effects, which the tests above use.
    expectGolden(entry.path().stem().string(), compiledExample(entry.path()));
  }
  // A folder without songs would otherwise pass with nothing compared.
  EXPECT_GT(examples, 0);
}

}  // namespace
}  // namespace tambrel::driver::testing
