/*
 * Runs a function in a forked child, without root's rights and under a file size limit and umask,
 * and brings its text back through a pipe. No value means that the child could not give up root;
 * other failures come back as text.
 */
#include "tambrel/testing/unprivileged_child.hpp"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <exception>
#include <stdexcept>

namespace tambrel::testing {
namespace {

// The child's exit status when it could not become the unprivileged user.
constexpr int kNoUnprivilegedUser = 3;

}  // namespace

std::optional<std::string> reportFromUnprivilegedChild(const ChildSetUp& setUp,
                                                       const std::function<std::string()>& body) {
  int report[2];
  if (::pipe(report) != 0) return "no pipe for the child's report";
  const pid_t child = ::fork();
  if (child < 0) return "no child process";
  if (child == 0) {
    ::close(report[0]);
    // The order matters: once the user ID is changed, the process may no longer change its groups.
    // A process that is not root stays as it is.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedUser) != 0 ||
                             ::setuid(kUnprivilegedUser) != 0)) {
      ::_exit(kNoUnprivilegedUser);
    }
    // A write over the limit raises this signal, which would end the child; ignored, it makes the
    // write fail with EFBIG, which the body can see.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{setUp.fileSizeLimit, setUp.fileSizeLimit};
    ::umask(setUp.umask);
    std::string line;
    try {
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("no file size limit");
      line = body();
    } catch (const std::exception& error) {
      line = std::string("the scenario threw: ") + error.what();
    }
    // Leaving with _exit skips the exit handlers and buffered output copied from the parent.
    const bool written =
        ::write(report[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::_exit(written ? 0 : 4);
  }
  ::close(report[1]);
  std::string line;
  char buffer[4096];
  // Read to the end before waiting: a report larger than the pipe holds would block the child's
  // write while the parent waited for it.
  for (ssize_t count; (count = ::read(report[0], buffer, sizeof buffer)) > 0;) {
    line.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoUnprivilegedUser) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return "the child failed with status " + std::to_string(status);
  }
  return line;
}

}  // namespace tambrel::testing
