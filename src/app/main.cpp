/*
 * Either prints the command line's answer and exits with printAnswer's result, or runs the
 * application.
 */
#include <variant>

#include "app/CommandLine.hpp"
#include "app/InterfaceDescription.hpp"
#include "platform/Application.hpp"

int main(int argc, char** argv) {
  const tambrel::CommandLine commandLine = tambrel::readCommandLine(argc, argv);
  if (const auto* answer = std::get_if<tambrel::Answer>(&commandLine)) {
    return tambrel::printAnswer(*answer);
  }
  const std::optional<QString> file = std::get<tambrel::Launch>(commandLine).file;
  // Capturing file by reference works because main's frame outlasts this call.
  return tambrel::platform::NSApplicationMain(
      argc, argv, [&file] { return tambrel::loadMainInterfaceOpening(file); });
}
