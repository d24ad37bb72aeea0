/*
 * Starts a program with fork and execve, waits for it to end and returns its exit status with
 * everything it wrote. Both streams go to temporary files that are read back and removed after the
 * child has finished.
 */
#include "process.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tambrel::dmc::test {

namespace {

std::string readWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The pointers refer to the strings in words, which must outlive them and stay unchanged. execve
// finds the end of the list by the final null.
std::vector<char*> pointersTo(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (auto& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment,
                         const std::filesystem::path& workingDirectory) {
  // Output goes to files rather than pipes so a chatty child can never block.
  char outPattern[] = "/tmp/tambrel-dmc-out-XXXXXX";
  char errPattern[] = "/tmp/tambrel-dmc-err-XXXXXX";
  // mkstemp writes the real name into the array, which is why the patterns are writable and serve
  // as paths later.
  const int outFd = ::mkstemp(outPattern);
  const int errFd = ::mkstemp(errPattern);
  if (outFd < 0 || errFd < 0) throw std::runtime_error("mkstemp failed");

  // Copies, because execve takes non-const pointers. They are prepared before the fork, so the
  // child only has to make system calls.
  auto arguments = argv;
  auto variables = environment;
  auto argumentPointers = pointersTo(arguments);
  auto variablePointers = pointersTo(variables);
  const pid_t child = ::fork();
  if (child == 0) {
    // The folder changes before execve, so a relative program path is looked up from there.
    // Failure here or in execve ends the child with status 127.
    if (::chdir(workingDirectory.c_str()) != 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0) {
      ::_exit(127);
    }
    ::execve(argumentPointers[0], argumentPointers.data(), variablePointers.data());
    ::_exit(127);
  }
  ProcessResult result;
  int status = 0;
  // A failed fork or a child killed by a signal leaves exitStatus at -1.
  if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    result.exitStatus = WEXITSTATUS(status);
  }
  ::close(outFd);
  ::close(errFd);
  result.out = readWhole(outPattern);
  result.err = readWhole(errPattern);
  ::unlink(outPattern);
  ::unlink(errPattern);
  return result;
}

std::vector<std::string> inheritedEnvironment() {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable)
    variables.emplace_back(*variable);
  return variables;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A final newline adds no empty line: "a\nb\n" gives two lines.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace tambrel::dmc::test
