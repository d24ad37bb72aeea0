#pragma once

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStringList>

// What the test process holds, read from /proc: its open descriptors and its
// child processes, so that a test can show that a run leaves nothing behind.
namespace tambrel::testing {

inline int openDescriptorCount() {
  // The listing itself opens one descriptor, the same one each time.
  return static_cast<int>(QDir(QStringLiteral("/proc/self/fd"))
                              .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                              .size());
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

}  // namespace tambrel::testing
