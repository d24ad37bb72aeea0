// The script side of the stream benchmarks: writes MEGABYTES MiB in 4 KiB
// writes, either all to standard output ("one") or that much to each of
// standard output and standard error, alternating ("two").
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kBlock = 4096;

bool writeAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t count = ::write(fd, bytes, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "one") != 0 && std::strcmp(argv[1], "two") != 0)) {
    std::fprintf(stderr, "usage: %s one|two MEGABYTES\n", argv[0]);
    return 2;
  }
  const bool both = std::strcmp(argv[1], "two") == 0;
  const long blocks = std::atol(argv[2]) * 1024 * 1024 / static_cast<long>(kBlock);
  std::array<char, kBlock> block{};
  for (std::size_t i = 0; i < kBlock; ++i) block[i] = (i % 64 == 63) ? '\n' : char('a' + i % 26);
  for (long i = 0; i < blocks; ++i) {
    if (!writeAll(STDOUT_FILENO, block.data(), kBlock)) return 1;
    if (both && !writeAll(STDERR_FILENO, block.data(), kBlock)) return 1;
  }
  return 0;
}
