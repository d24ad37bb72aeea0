// Linked into a start-up probe: once the application's event loop has waited
// with nothing to do for a while, the moment that wait began goes to standard
// output (steady clock, nanoseconds) and the process ends, so that the parent
// can time start-up to the first idle event loop and nothing after it.
//
// Qt's dispatcher announces aboutToBlock before every turn of the loop,
// whether or not anything is ready to handle, so an announcement alone is not
// idleness: a watcher thread also sees from the kernel that the main thread
// has slept since the last announcement for longer than start-up ever does.
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kIdleFor = std::chrono::milliseconds(100);
constexpr auto kLookEvery = std::chrono::milliseconds(2);

std::atomic<long long> lastAnnouncement{0};
std::atomic<long long> announcements{0};

long long nanosecondsNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// The main thread's state letter in /proc is 'S' while it waits in poll.
bool mainThreadSleeps() {
  std::ifstream stat("/proc/self/task/" + std::to_string(::getpid()) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t name = line.rfind(')');
  return name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'S';
}

void reportIdleFrom(long long since) {
  const std::string text = std::to_string(since) + "\n";
  while (::write(STDOUT_FILENO, text.data(), text.size()) < 0 && errno == EINTR) {
  }
  ::_exit(0);
}

void watchSleep() {
  long long seen = -1;
  auto asleepSince = Clock::now();
  for (;;) {
    std::this_thread::sleep_for(kLookEvery);
    const long long count = announcements.load();
    if (count != seen || !mainThreadSleeps()) {
      seen = count;
      asleepSince = Clock::now();
    } else if (Clock::now() - asleepSince >= kIdleFor) {
      reportIdleFrom(lastAnnouncement.load());
    }
  }
}

// Connected from the loop's first turn, so that only the loop's own waits count.
void watchForIdle() {
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                   [] {
                     lastAnnouncement = nanosecondsNow();
                     ++announcements;
                   });
  std::thread(watchSleep).detach();
}

void armIdleWatch() { QTimer::singleShot(0, QCoreApplication::instance(), &watchForIdle); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(armIdleWatch)
