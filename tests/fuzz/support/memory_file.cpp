/*
 * Empties and refills one anonymous memory file for each input; failing to create or fill it
 * aborts the process.
 */
#include "memory_file.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tambrel::fuzz {

namespace {

[[noreturn]] void fail(const char* what) {
  std::perror(what);
  std::abort();
}

}  // namespace

MemoryFile::MemoryFile() : descriptor_(::memfd_create("fuzz-input", MFD_CLOEXEC)) {
  if (descriptor_ < 0) fail("memfd_create");
  path_ = "/proc/self/fd/" + std::to_string(descriptor_);
}

MemoryFile::~MemoryFile() { ::close(descriptor_); }

void MemoryFile::assign(std::span<const std::uint8_t> bytes) {
  // Otherwise a shorter input would keep the last one's tail.
  if (::ftruncate(descriptor_, 0) != 0) fail("ftruncate");
  std::size_t written = 0;
  // pwrite may stop early: after 4 of 10 bytes, the next call writes 6 at offset 4.
  while (written < bytes.size()) {
    const ssize_t count = ::pwrite(descriptor_, bytes.data() + written, bytes.size() - written,
                                   static_cast<off_t>(written));
    if (count <= 0) fail("pwrite");
    written += static_cast<std::size_t>(count);
  }
}

}  // namespace tambrel::fuzz
