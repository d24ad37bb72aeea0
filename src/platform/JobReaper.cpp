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
  // Watches the job's process descriptor, which becomes readable when the job
  // ends; none when no descriptor could be had.
  QSocketNotifier* watcher;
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

// The watcher goes with its job, so that it can never wait for a newer job
// that has been given the same pid.
void release(const Leftover& leftover) {
  if (leftover.watcher == nullptr) return;
  leftover.watcher->setEnabled(false);
  close(static_cast<int>(leftover.watcher->socket()));
  leftover.watcher->deleteLater();
}

void reapEnded() {
  std::erase_if(pending(), [](const Leftover& leftover) {
    if (!reapIfEnded(leftover.pid)) return false;
    release(leftover);
    return true;
  });
}

QSocketNotifier* watch(pid_t pid) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return nullptr;
  // Through syscall: this C library's <sys/pidfd.h> lacks C linkage for C++.
  // The descriptor closes on exec by itself.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) return nullptr;
  auto* watcher = new QSocketNotifier(pidfd, QSocketNotifier::Read, application);
  QObject::connect(watcher, &QSocketNotifier::activated, watcher, reapEnded);
  return watcher;
}

}  // namespace

void JobReaper::adopt(pid_t pid) {
  if (reapIfEnded(pid)) return;
  pending().push_back({pid, watch(pid)});
}

void JobReaper::sweep() { reapEnded(); }

int JobReaper::pendingCount() { return static_cast<int>(pending().size()); }

}  // namespace tambrel::platform
