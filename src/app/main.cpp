#include <malloc.h>

#include <variant>

#include "app/CommandLine.hpp"
#include "app/InterfaceDescription.hpp"
#include "platform/Application.hpp"

int main(int argc, char** argv) {
  // Blocks of 4 MiB and more are mapped apart and go back to the system when
  // freed. By itself glibc raises that size to the largest block freed so far
  // (the copies of a large song's text), after which the check's compile
  // grows its vectors inside the heaps, whose freed pages stay resident.
  mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
  const tambrel::CommandLine commandLine = tambrel::readCommandLine(argc, argv);
  if (const auto* answer = std::get_if<tambrel::Answer>(&commandLine)) {
    return tambrel::printAnswer(*answer);
  }
  const std::optional<QString> file = std::get<tambrel::Launch>(commandLine).file;
  return tambrel::platform::NSApplicationMain(
      argc, argv, [&file] { return tambrel::loadMainInterfaceOpening(file); });
}
