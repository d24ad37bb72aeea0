#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tambrel::dmc::test {

struct ProcessResult {
  int exitStatus = -1;  // the child's exit status, or -1 when it did not exit normally
  std::string out;      // standard output
  std::string err;      // standard error
};

// Runs a program (no PATH search) in a directory with exactly the given
// environment ("NAME=value" entries) and collects its output.
ProcessResult runProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment,
                         const std::filesystem::path& workingDirectory);

// The current environment, for children that should run as the tests do.
std::vector<std::string> inheritedEnvironment();

// Standard output or error split into its lines, without the newlines.
std::vector<std::string> linesOf(const std::string& text);

}  // namespace tambrel::dmc::test
