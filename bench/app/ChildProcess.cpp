/*
 * Starts a program with its standard output on a pipe, lets the caller read that pipe to its end,
 * and collects the exit status. The caller reads first and waits after, because a child that has
 * filled the pipe blocks until someone reads. The destructor closes the read ends before it waits,
 * so a child that is still writing meets a broken pipe instead of blocking for good.
 */
#include "ChildProcess.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

namespace tambrel::bench {
namespace {

// The pointers borrow from strings, which must outlive them; the closing null marks the end of the
// list for posix_spawn.
std::vector<char*> pointersTo(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

ssize_t readRetrying(int fd, char* into, std::size_t size) {
  ssize_t count;
  do {
    count = ::read(fd, into, size);
  } while (count < 0 && errno == EINTR);
  return count;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment,
                           StandardError standardError) {
  std::array<int, 2> ends{};
  std::array<int, 2> errorEnds{-1, -1};
  // O_CLOEXEC keeps the pipe's own descriptors out of the child; the copies that dup2 makes do not
  // carry the flag and stay open there.
  if (::pipe2(ends.data(), O_CLOEXEC) != 0)
    throw std::system_error(errno, std::generic_category(), "pipe");
  if (standardError == StandardError::Piped && ::pipe2(errorEnds.data(), O_CLOEXEC) != 0) {
    // Kept at once, since the two closes may overwrite errno.
    const int error = errno;
    ::close(ends[0]);
    ::close(ends[1]);
    throw std::system_error(error, std::generic_category(), "pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  if (standardError == StandardError::ToNull)
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (standardError == StandardError::Piped)
    posix_spawn_file_actions_adddup2(&actions, errorEnds[1], STDERR_FILENO);
  std::vector<char*> argv = pointersTo(arguments);
  std::vector<char*> envp = pointersTo(environment);
  // posix_spawn answers the error number instead of setting errno, and does no PATH search, so
  // argv[0] must be a path.
  const int failure = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  // The parent's write ends have to go: while one is open, reading never comes to an end of file.
  if (errorEnds[1] >= 0) ::close(errorEnds[1]);
  if (failure != 0) {
    ::close(ends[0]);
    if (errorEnds[0] >= 0) ::close(errorEnds[0]);
    throw std::system_error(failure, std::generic_category(), "posix_spawn " + arguments[0]);
  }
  output_ = ends[0];
  error_ = errorEnds[0];
}

ChildProcess::~ChildProcess() {
  if (output_ >= 0) ::close(output_);
  if (error_ >= 0) ::close(error_);
  wait();
}

long long ChildProcess::drainOutput() {
  constexpr std::size_t kChunk = 64 * 1024;
  static std::array<char, kChunk> buffer;
  long long total = 0;
  ssize_t count;
  while ((count = readRetrying(output_, buffer.data(), buffer.size())) > 0) total += count;
  return total;
}

std::string ChildProcess::readOutput() {
  std::string text;
  static std::array<char, 64 * 1024> buffer;
  ssize_t count;
  while ((count = readRetrying(output_, buffer.data(), buffer.size())) > 0)
    text.append(buffer.data(), static_cast<std::size_t>(count));
  return text;
}

int ChildProcess::wait() {
  // The destructor's call after an explicit wait ends here, as the process id is given up once
  // waited for.
  if (pid_ < 0) return -1;
  int status = 0;
  pid_t answer;
  do {
    answer = ::waitpid(pid_, &status, 0);
  } while (answer < 0 && errno == EINTR);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> shellArguments(const std::string& command) {
  return {"/bin/sh", "-c", command};
}

std::vector<std::string> compileEnvironment() { return {"PCM_INCLUDE="}; }

}  // namespace tambrel::bench
