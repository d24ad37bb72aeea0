// Any bytes as a sound file for the DMC converter: it either gives a sample
// the channel can play or names the file and the reason, and never crashes,
// hangs or leaks.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "memory_file.hpp"
#include "tambrel/dmc/converter.hpp"

namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static tambrel::fuzz::MemoryFile file;
  file.assign(std::span(data, size));
  const auto result = tambrel::dmc::convertSoundFile(file.path());
  if (!result) {
    require(result.error.starts_with(file.path().string() + ": "));
    require(result.error.size() > file.path().string().size() + 2);
    return 0;
  }
  const auto& sample = *result.sample;
  require(result.error.empty());
  require(sample.bytes.size() % 16 == 1);
  require(sample.bytes.size() <= tambrel::dmc::kMaxSampleBytes);
  require(sample.rate == tambrel::dmc::kDefaultRate);
  require(std::isfinite(sample.seconds) && sample.seconds > 0);
  require(sample.truncated == !sample.warning.empty());
  return 0;
}
