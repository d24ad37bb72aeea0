#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>

#include "tambrel/common/result.hpp"

namespace tambrel::platform {

// Everything that a job wrote, each stream whole and in the order it arrived.
struct CollectedStreams {
  QByteArray output;
  QByteArray error;
};

// One run of "/bin/sh -c <command text>" with an environment of exactly one
// variable, its standard output and standard error on pipes of their own, its
// standard input and working directory the program's own, and no other
// descriptor of the program open in it. Called on the main thread only.
class ShellJob {
 public:
  // Starts the job and returns at once: the running job, or the system's
  // reason why the shell could not be started.
  static Result<ShellJob> launch(const QString& commandText, const QString& variableName,
                                 const QString& variableValue);

  ShellJob(ShellJob&& other) noexcept;
  ShellJob& operator=(ShellJob&&) = delete;
  ShellJob(const ShellJob&) = delete;
  ShellJob& operator=(const ShellJob&) = delete;
  // A job still running is terminated, as by terminate().
  ~ShellJob();

  // Reads both streams as bytes arrive until both have ended, whatever the
  // order and amount the job writes. Does not wait for the job to exit.
  CollectedStreams collectStreams();

  // Sends SIGTERM to the job when it is still running and never waits for it:
  // a job that outlives this is reaped once it ends. Later calls do nothing.
  void terminate();

 private:
  ShellJob(pid_t pid, int outputFd, int errorFd)
      : pid_(pid), outputFd_(outputFd), errorFd_(errorFd) {}
  void closeStreams();

  pid_t pid_;
  int outputFd_;
  int errorFd_;
};

}  // namespace tambrel::platform
