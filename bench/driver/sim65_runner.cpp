/*
 * Runs a 6502 program in a sim65 child process and returns the cycle count it prints.
 * Sim65Runner::cycles writes the image behind a sim65 header into the runner's folder, spawns the
 * simulator with its standard output on a pipe, reads that to the end, reaps the child and picks
 * the number out of the text. Pipe and SpawnActions release their resources on every path out,
 * including the throws. The program file has one fixed name, so calls on one runner must follow
 * one another.
 */
#include "sim65_runner.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <regex>
#include <stdexcept>

extern char** environ;

namespace tambrel::bench {

namespace {

// Reads errno, so call it before anything else can overwrite the failed call's value.
std::runtime_error systemError(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

// A pipe's two ends, closed when they go out of scope.
struct Pipe {
  int ends[2] = {-1, -1};
  Pipe() {
    if (pipe(ends) != 0) throw systemError("cannot make a pipe for sim65");
  }
  ~Pipe() {
    closeEnd(0);
    closeEnd(1);
  }
  // A copy would own the same descriptors and close them a second time.
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void closeEnd(int which) {
    if (ends[which] >= 0) close(ends[which]);
    // Marks the end as closed, so the destructor does not close a number that may since belong to
    // another file.
    ends[which] = -1;
  }
};

struct SpawnActions {
  posix_spawn_file_actions_t actions;
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
};

}  // namespace

Sim65Runner::Sim65Runner(std::string executable) : executable_(std::move(executable)) {}

std::uint64_t Sim65Runner::cycles(const std::vector<std::uint8_t>& image,
                                  std::uint16_t loadAddress) {
  // sim65's header: signature, version 2, 6502, the C stack pointer's zero
  // page address (unused here), load address, start address.
  const std::filesystem::path program = folder_ / "program.sim";
  {
    // The inner scope closes the stream, and so flushes it, before the simulator opens the file.
    // Truncating removes what a longer earlier image would leave behind.
    std::ofstream out(program, std::ios::binary | std::ios::trunc);
    // Twelve bytes, addresses low byte first: $0200 is written as 00 02. It appears twice because
    // the program starts at its load address.
    const std::uint8_t header[] = {'s',
                                   'i',
                                   'm',
                                   '6',
                                   '5',
                                   2,
                                   0,
                                   0,
                                   static_cast<std::uint8_t>(loadAddress & 0xFF),
                                   static_cast<std::uint8_t>(loadAddress >> 8),
                                   static_cast<std::uint8_t>(loadAddress & 0xFF),
                                   static_cast<std::uint8_t>(loadAddress >> 8)};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    if (!out) throw systemError("cannot write " + program.string());
  }

  Pipe output;
  SpawnActions actions;
  posix_spawn_file_actions_adddup2(&actions.actions, output.ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions.actions, output.ends[0]);
  std::string flag = "-c", path = program.string();
  // posix_spawn wants mutable, null-terminated strings, hence the local copies of the flag and
  // path.
  char* argv[] = {executable_.data(), flag.data(), path.data(), nullptr};
  pid_t child = 0;
  // No PATH search is done, so executable_ has to be a usable path. The error comes back as the
  // return value, not in errno, and is copied there for systemError.
  if (const int error =
          posix_spawn(&child, executable_.c_str(), &actions.actions, nullptr, argv, environ);
      error != 0) {
    errno = error;
    throw systemError("cannot start " + executable_);
  }
  // While the parent holds a write end, read never reports the end of the stream and the loop
  // below would hang.
  output.closeEnd(1);
  std::string text;
  char buffer[256];
  ssize_t got = 0;
  while ((got = read(output.ends[0], buffer, sizeof buffer)) > 0) text.append(buffer, size_t(got));
  int status = 0;
  // Waiting comes after the reading: a child blocked on a full pipe would never exit.
  waitpid(child, &status, 0);
  // Death by a signal counts as failure too. The program has to exit with status 0 for its count
  // to be accepted.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(executable_ + " failed on " + path + ": " + text);
  }
  // The match points into text, which must stay unchanged until the number is taken. Output with
  // "1234 cycles" yields 1234.
  std::smatch match;
  if (!std::regex_search(text, match, std::regex(R"((\d+) cycles)"))) {
    throw std::runtime_error(executable_ + " printed no cycle count: " + text);
  }
  return std::stoull(match[1].str());
}

}  // namespace tambrel::bench
