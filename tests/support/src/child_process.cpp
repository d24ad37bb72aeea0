/*
 * Starts a program by fork and exec with its output sent to the given descriptors, and ends it
 * again. The kernel kills the child when its parent dies; endChild is the orderly way, asking with
 * SIGTERM, forcing with SIGKILL after five seconds, and reaping the child either way.
 */
#include "child_process.hpp"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tambrel::testing {

pid_t spawnTiedToParent(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment, int outFd, int errFd) {
  // Everything the child needs is made before fork: after it, only
  // async-signal-safe calls.
  std::vector<std::string> variables = environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    // The name keeps its "=", so that an own "HOME=/tmp" replaces the inherited HOME but leaves
    // HOMEPAGE alone.
    const std::string name = variable.substr(0, variable.find('=') + 1);
    bool overridden = false;
    for (const std::string& own : environment) overridden |= own.starts_with(name);
    if (!overridden) variables.push_back(variable);
  }
  // These point into the strings of arguments and variables, so neither may change from here until
  // exec.
  std::vector<char*> argv, envp;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  for (const std::string& variable : variables) envp.push_back(const_cast<char*>(variable.c_str()));
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before prctl took effect, and then no signal would come.
    if (getppid() != parent) _exit(127);
    dup2(outFd, STDOUT_FILENO);
    dup2(errFd, STDERR_FILENO);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return pid;
}

void endChild(pid_t pid) {
  if (pid <= 0) return;  // never kill(-1, ...): that is every process we may signal
  kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    // WNOHANG makes this a poll, as waitpid has no timeout of its own.
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace tambrel::testing
