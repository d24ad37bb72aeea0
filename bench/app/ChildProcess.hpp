#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tambrel::bench {

// Where a child's standard error goes.
enum class StandardError { ToNull, Kept, Piped };

// A child process whose standard output is a pipe to us; its standard error
// goes to /dev/null unless asked for. Waited for when it goes.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment,
               StandardError standardError = StandardError::ToNull);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // The descriptor of the child's standard output.
  int output() const { return output_; }
  // The descriptor of its standard error when piped, otherwise -1.
  int error() const { return error_; }
  // Reads standard output to its end, keeping nothing; answers how many bytes came.
  long long drainOutput();
  // Reads standard output to its end and answers it.
  std::string readOutput();
  // Waits for the child to end; answers its exit status, or -1 when a signal ended it.
  int wait();

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  int error_ = -1;
};

// "/bin/sh -c command" with PCM_INCLUDE as its one variable, as a compile runs it.
std::vector<std::string> shellArguments(const std::string& command);
std::vector<std::string> compileEnvironment();

}  // namespace tambrel::bench
