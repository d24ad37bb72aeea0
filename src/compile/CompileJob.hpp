#pragma once

#include <QString>
#include <optional>

#include "platform/ShellJob.hpp"
#include "tambrel/common/result.hpp"

namespace tambrel {

// What a compile job wrote, as text to show.
struct CompileOutput {
  // The standard output decoded, none when it is neither UTF-8 nor Shift JIS.
  std::optional<QString> output;
  // The standard error up to its first zero byte.
  QString error;
};

// One run of a command text under /bin/sh, with PCM_INCLUDE as the only
// variable of its environment. Called on the main thread only.
class CompileJob {
 public:
  // Starts the job, or fails with the system's reason when the shell cannot start.
  static Result<CompileJob> start(const QString& commandText, const QString& pcmInclude);

  // Reads both streams to their ends, neither holding up the other, and
  // decodes them. Does not wait for the job to exit.
  CompileOutput collectOutput();

  // Ends the job when it is still running, without waiting for it.
  void terminate() { job_.terminate(); }

 private:
  explicit CompileJob(platform::ShellJob job) : job_(std::move(job)) {}
  platform::ShellJob job_;
};

}  // namespace tambrel
