#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>

// What the test process holds, read from the system: so that a scenario can
// show that the program leaves no process, descriptor or memory behind.
namespace tambrel::testing {

// Every descriptor open in this process.
QSet<int> openDescriptors();

// The same, each with what it is open on ("pipe:[123]", a file's path).
QMap<int, QString> openDescriptorTargets();

// Leaves room for exactly that many more descriptors while it lives.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(int free);
  ~DescriptorLimit();
  DescriptorLimit(const DescriptorLimit&) = delete;
  DescriptorLimit& operator=(const DescriptorLimit&) = delete;

 private:
  rlimit previous_{};
};

// The descriptors open in this process of the kinds that a compile opens:
// pipes and process descriptors. Qt's own (the wake-ups of the threads it
// paints with, which come and go as it likes) are left out.
QSet<int> jobDescriptors();
// The state letter of each child process of this one ("Z" for a zombie).
QStringList childStates();
// The threads of this process.
int threadCount();
// Whether the process exists and has not ended (a zombie has ended).
bool isRunning(pid_t pid);
// The bytes that the heap holds for the program now.
std::size_t heapInUse();

// Acts on a process once it has written its number into a file, from a
// helper process, while the program itself is busy: it stands for the user
// who kills a job that never ends, or for whatever a waiting job waits for.
// The action runs in the helper, a copy of the program, so it may only make
// plain system calls.
class ActOnceWritten {
 public:
  ActOnceWritten(const QString& pidFile, const std::function<void(pid_t)>& action);
  ~ActOnceWritten();  // waits for the helper to end
  ActOnceWritten(const ActOnceWritten&) = delete;
  ActOnceWritten& operator=(const ActOnceWritten&) = delete;

 private:
  pid_t helper_;
};

// The number that a script wrote into the file, or 0.
pid_t pidWrittenTo(const QString& pidFile);

}  // namespace tambrel::testing
