#pragma once

#include <QString>
#include <optional>

#include "platform/ShellJob.hpp"
#include "platform/TextView.hpp"
#include "platform/Window.hpp"
#include "tambrel/common/result.hpp"

namespace tambrel {

// One run of a command text under /bin/sh, with PCM_INCLUDE as the only
// variable of its environment. Called on the main thread only.
class CompileJob {
 public:
  // How showing the job's output ended.
  enum class Shown {
    Whole,    // both streams ended
    Stopped,  // the person stopped the job first
  };

  // Starts the job, or fails with the system's reason when the shell cannot start.
  static Result<CompileJob> start(const QString& commandText, const QString& pcmInclude);

  // Shows what the job writes in the result view, in place of what it held,
  // and once both streams have ended (neither holding up the other) or the
  // person has stopped the job, the final text of it all. A job that is not
  // over at once has the event loop run meanwhile, with only the result
  // window taking input, brought to the front, and its output shown as it
  // arrives. Does not wait for the job to exit, beyond the moment a job
  // takes to exit once its streams have ended.
  Shown showOutput(platform::TextStorage resultView, platform::Window resultWindow);

  // Ends the job when it is still running, without waiting for it. Answers
  // how it ended when it had; none when it was still running.
  std::optional<platform::JobStatus> terminate() { return job_.terminate(); }

 private:
  explicit CompileJob(platform::ShellJob job) : job_(std::move(job)) {}
  platform::ShellJob job_;
};

}  // namespace tambrel
