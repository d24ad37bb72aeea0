#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>

// What the test process holds, read from /proc: its open descriptors and its
// child processes, so that a test can show that a run leaves nothing behind.
namespace tambrel::testing {

inline QSet<int> openDescriptors() {
  QSet<int> descriptors;
  const QStringList names = QDir(QStringLiteral("/proc/self/fd"))
                                .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
  // The listing's own descriptor is closed again by now.
  for (const QString& name : names) {
    if (fcntl(name.toInt(), F_GETFD) != -1) descriptors.insert(name.toInt());
  }
  return descriptors;
}

// The state letter of every child process ("Z" for a zombie).
inline QStringList childStates() {
  QStringList states;
  const QString parent = QString::number(getpid());
  for (const QString& pid :
       QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    // "pid (name) state ppid ...": the name may hold spaces, so split after its ')'.
    const QString line = QString::fromUtf8(stat.readAll());
    const QStringList fields = line.mid(line.lastIndexOf(QLatin1Char(')')) + 2).split(' ');
    if (fields.size() > 1 && fields[1] == parent) states << fields[0];
  }
  return states;
}

// Leaves room for exactly that many more descriptors while it lives.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(int free) {
    getrlimit(RLIMIT_NOFILE, &previous_);
    const QSet<int> open = openDescriptors();
    rlimit tight = previous_;
    tight.rlim_cur = 0;
    for (int room = 0; room < free; ++tight.rlim_cur) {
      if (!open.contains(static_cast<int>(tight.rlim_cur))) ++room;
    }
    setrlimit(RLIMIT_NOFILE, &tight);
  }
  ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &previous_); }
  DescriptorLimit(const DescriptorLimit&) = delete;
  DescriptorLimit& operator=(const DescriptorLimit&) = delete;

 private:
  rlimit previous_{};
};

}  // namespace tambrel::testing
