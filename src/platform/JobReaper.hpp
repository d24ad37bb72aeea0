#pragma once

#include <sys/types.h>

namespace tambrel::platform {

// Reaps the jobs that were still running when the program was done with them,
// without ever waiting for one and without a SIGCHLD handler (which would
// compete with Qt's own child handling): each adopted job is watched through a
// process descriptor and reaped from the event loop as soon as it ends. Where
// no descriptor can be had, the job is reaped by the sweep that every later
// launch makes, which also reaps any watched job that has ended meanwhile.
// Only the program's own jobs are ever waited for, never any other child.
// Called on the main thread only.
class JobReaper {
 public:
  // Takes over a job that has not been reaped yet.
  static void adopt(pid_t pid);
  // Reaps every adopted job that has ended by now.
  static void sweep();
  // The adopted jobs not reaped yet.
  static int pendingCount();
};

}  // namespace tambrel::platform
