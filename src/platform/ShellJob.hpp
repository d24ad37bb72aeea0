#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "tambrel/common/result.hpp"

namespace tambrel::platform {

// Where a job's two output streams go as they are read.
struct StreamReceivers {
  // The bytes of each read of standard output, in the order they arrived.
  std::function<void(QByteArrayView)> output;
  // The bytes of each read of standard error, in the order they arrived.
  std::function<void(QByteArrayView)> error;
  // Told once, when both streams have ended.
  std::function<void()> ended;
};

// Adds a read's bytes to a buffer that keeps a whole stream, growing it in
// place where QByteArray::append would copy it into new memory each time.
void appendToStream(QByteArray& stream, QByteArrayView bytes);

// How a job ended, as the system reports it.
struct JobStatus {
  enum class Kind { Exited, KilledBySignal };
  Kind kind = Kind::Exited;
  int number = 0;  // the exit status, or the signal's number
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

  // From now on both streams are read from the event loop as bytes arrive on
  // either, whatever the order and amount the job writes, each read handed to
  // its receiver. Returns at once. Reading does not wait for the job to exit.
  void readStreams(StreamReceivers receivers);
  // Reads both streams into receivers as readStreams does, but waiting for
  // their bytes here, with no event loop, for at most limit and until enough
  // says so after a read. Answers whether both have ended; when they have
  // not, from then on they are read from the event loop, as by readStreams.
  bool readWithoutEventLoop(StreamReceivers receivers, std::chrono::milliseconds limit,
                            const std::function<bool()>& enough);
  // Reads no more and closes both streams: the job's later writes to them fail.
  void stopReading();

  // Waits at most limit for the job to exit, as a job does right after its
  // streams have ended: their end comes a moment before the job's.
  void waitForExit(std::chrono::milliseconds limit);

  // Sends SIGTERM to the job when it is still running and never waits for it:
  // a job that outlives this is reaped once it ends. Answers how the job
  // ended when it had; none when it was still running (or was no longer the
  // program's to wait for). Later calls do nothing and answer none.
  std::optional<JobStatus> terminate();

 private:
  struct Streams;
  ShellJob(pid_t pid, std::unique_ptr<Streams> streams);

  pid_t pid_;
  std::unique_ptr<Streams> streams_;
};

}  // namespace tambrel::platform
