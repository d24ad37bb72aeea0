/*
 * Forks a copy of the test process, runs a scenario in it under the asked user and file size
 * limit, and brings its line back through a pipe. Exit codes 2, 3 and 4 tell a failed change of
 * user, a failed limit and an incomplete report apart.
 */
#include "ChildRun.hpp"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <csignal>

namespace tambrel::testing {

QString reportFromChild(const ChildConditions& conditions, const std::function<QString()>& body) {
  int report[2];
  if (::pipe(report) != 0) return QStringLiteral("no pipe for the child's report");
  const pid_t child = ::fork();
  if (child < 0) return QStringLiteral("no child process");
  if (child == 0) {
    ::close(report[0]);
    // Past the limit a write fails with EFBIG instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // Groups go first: once the user is no longer root, the process may not change them.
    if (conditions.unprivileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(2);
    }
    if (conditions.fileSizeLimit != RLIM_INFINITY) {
      const rlimit limit{conditions.fileSizeLimit, conditions.fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
    }
    const QByteArray line = body().toUtf8();
    const bool written = ::write(report[1], line.constData(), line.size()) == line.size();
    ::_exit(written ? 0 : 4);
  }
  ::close(report[1]);
  // Read to the end before waiting: a line larger than the pipe holds would block the child's
  // write while the parent waited for its exit.
  QByteArray line;
  char buffer[4096];
  for (ssize_t count; (count = ::read(report[0], buffer, sizeof buffer)) > 0;) {
    line.append(buffer, count);
  }
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    // This is the raw wait status, not the exit code: exit code 2 shows as 512.
    return QStringLiteral("the child failed with status %1").arg(status);
  }
  return QString::fromUtf8(line);
}

}  // namespace tambrel::testing
