#include "platform/JobReaper.hpp"

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <vector>

namespace tambrel::platform {
namespace {

struct Leftover {
  pid_t pid;
  // Watched jobs are reaped only by their watcher, so that a pid reaped
  // elsewhere and then reused by a newer job is never waited for by mistake.
  bool watched;
};

std::vector<Leftover>& pending() {
  static std::vector<Leftover> leftovers;
  return leftovers;
}

// True once the job is gone: reaped now, or no longer ours to wait for.
bool reapIfEnded(pid_t pid) {
  pid_t answer;
  do {
    answer = waitpid(pid, nullptr, WNOHANG);
  } while (answer < 0 && errno == EINTR);
  return answer == pid || answer < 0;
}

void forget(pid_t pid) {
  std::erase_if(pending(), [pid](const Leftover& leftover) { return leftover.pid == pid; });
}

// The process descriptor becomes readable when the job ends.
bool watch(pid_t pid) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return false;
  // Through syscall: this C library's <sys/pidfd.h> lacks C linkage for C++.
  // The descriptor closes on exec by itself.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) return false;
  auto* notifier = new QSocketNotifier(pidfd, QSocketNotifier::Read, application);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, pid, pidfd] {
    if (!reapIfEnded(pid)) return;
    forget(pid);
    notifier->setEnabled(false);
    close(pidfd);
    notifier->deleteLater();
  });
  return true;
}

}  // namespace

void JobReaper::adopt(pid_t pid) {
  if (reapIfEnded(pid)) return;
  pending().push_back({pid, watch(pid)});
}

void JobReaper::sweep() {
  std::vector<pid_t> ended;
  for (const Leftover& leftover : pending()) {
    if (!leftover.watched && reapIfEnded(leftover.pid)) ended.push_back(leftover.pid);
  }
  for (pid_t pid : ended) forget(pid);
}

int JobReaper::pendingCount() { return static_cast<int>(pending().size()); }

}  // namespace tambrel::platform
