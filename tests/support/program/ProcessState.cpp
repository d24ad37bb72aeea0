/*
 * Answers what this process holds by asking /proc, fcntl and mallinfo2 at the moment of the call,
 * so that an answer is a snapshot and nothing is cached. childStates and isRunning share one
 * parser of /proc/PID/stat. The two classes change state instead: DescriptorLimit lowers the limit
 * of the whole process until it is destroyed, and ActOnceWritten forks a helper that its
 * destructor reaps. That helper is a child too, so childStates lists it meanwhile.
 */
#include "ProcessState.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstdio>

namespace tambrel::testing {

QSet<int> openDescriptors() {
  QSet<int> descriptors;
  const QStringList names = QDir(QStringLiteral("/proc/self/fd"))
                                .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
  // The listing's own descriptor is closed again by now.
  for (const QString& name : names) {
    if (::fcntl(name.toInt(), F_GETFD) != -1) descriptors.insert(name.toInt());
  }
  return descriptors;
}

QMap<int, QString> openDescriptorTargets() {
  QMap<int, QString> targets;
  for (const int descriptor : openDescriptors()) {
    targets.insert(descriptor,
                   QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(descriptor)));
  }
  return targets;
}

DescriptorLimit::DescriptorLimit(int free) {
  ::getrlimit(RLIMIT_NOFILE, &previous_);
  const QSet<int> open = openDescriptors();
  rlimit tight = previous_;
  // The soft limit is one more than the highest number a new descriptor may get, so it climbs
  // until enough unused numbers lie below it. With 0, 1, 2 and 5 open and free = 2 it stops at 5:
  // 3 and 4 can be opened, and 5 stays open above the limit.
  tight.rlim_cur = 0;
  for (int room = 0; room < free; ++tight.rlim_cur) {
    if (!open.contains(static_cast<int>(tight.rlim_cur))) ++room;
  }
  ::setrlimit(RLIMIT_NOFILE, &tight);
}

DescriptorLimit::~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &previous_); }

QSet<int> jobDescriptors() {
  QSet<int> descriptors;
  const QString folder = QStringLiteral("/proc/self/fd/");
  const QStringList names =
      QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& name : names) {
    // The listing's own descriptor is closed again by now.
    if (::fcntl(name.toInt(), F_GETFD) == -1) continue;
    const QString target = QFile::symLinkTarget(folder + name);
    // symLinkTarget answers an absolute path, with the folder put before "pipe:[123]", so the kind
    // is searched for inside the text.
    if (target.contains(QStringLiteral("pipe:")) || target.contains(QStringLiteral("[pidfd]"))) {
      descriptors.insert(name.toInt());
    }
  }
  return descriptors;
}

namespace {

// "pid (name) state ppid ...": the name may hold spaces, so fields are read
// after its last ')'.
QStringList statFields(const QString& pid) {
  QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
  if (!stat.open(QIODevice::ReadOnly)) return {};
  const QString line = QString::fromUtf8(stat.readAll());
  // The 2 skips ") ", so field 0 is the state and field 1 the parent: "7 (a b) S 1 ..." gives "S",
  // "1".
  return line.mid(line.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
}

}  // namespace

QStringList childStates() {
  QStringList states;
  const QString self = QString::number(::getpid());
  for (const QString& pid :
       QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QStringList fields = statFields(pid);
    // A process that ended since the listing, or an entry without a stat file, gives no fields.
    if (fields.size() > 1 && fields[1] == self) states << fields[0];
  }
  return states;
}

int threadCount() {
  return static_cast<int>(
      QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

bool isRunning(pid_t pid) {
  const QStringList fields = statFields(QString::number(pid));
  return !fields.isEmpty() && fields[0] != QLatin1String("Z") && fields[0] != QLatin1String("X");
}

std::size_t heapInUse() {
  const struct mallinfo2 heap = ::mallinfo2();
  // Large blocks are mapped outside the arenas and counted only in hblkhd.
  return heap.uordblks + heap.hblkhd;
}

pid_t pidWrittenTo(const QString& pidFile) {
  QFile file(pidFile);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  return static_cast<pid_t>(file.readAll().trimmed().toInt());
}

ActOnceWritten::ActOnceWritten(const QString& pidFile, const std::function<void(pid_t)>& action) {
  // Encoded before the fork, so that the helper needs no Qt call to open the file.
  const QByteArray name = QFile::encodeName(pidFile);
  helper_ = ::fork();
  if (helper_ != 0) return;
  // Bounded, so that a job that never writes its number leaves no helper behind.
  for (int attempt = 0; attempt < 60000; ++attempt) {
    const int descriptor = ::open(name.constData(), O_RDONLY);
    if (descriptor >= 0) {
      char digits[32] = {};
      const ssize_t count = ::read(descriptor, digits, sizeof digits - 1);
      ::close(descriptor);
      int pid = 0;
      // The closing newline shows that the number is complete: "12" read from a half-written
      // "1234\n" is tried again.
      if (count > 0 && digits[count - 1] == '\n' && std::sscanf(digits, "%d", &pid) == 1) {
        action(pid);
        ::_exit(0);
      }
    }
    ::usleep(1000);
  }
  ::_exit(1);
}

ActOnceWritten::~ActOnceWritten() {
  if (helper_ <= 0) return;
  int status = 0;
  while (::waitpid(helper_, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace tambrel::testing
