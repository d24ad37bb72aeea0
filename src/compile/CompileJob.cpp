#include "compile/CompileJob.hpp"

#include <chrono>
#include <utility>

#include "compile/ArrivingOutput.hpp"
#include "platform/BusyCursor.hpp"
#include "platform/ModalSession.hpp"

namespace tambrel {
namespace {

// What a person takes for at once.
constexpr std::chrono::milliseconds kAtOnce{50};
// Far longer than a job takes to exit once its streams have ended.
constexpr std::chrono::milliseconds kExiting{16};

}  // namespace

Result<CompileJob> CompileJob::start(const QString& commandText, const QString& pcmInclude) {
  Result<platform::ShellJob> job =
      platform::ShellJob::launch(commandText, QStringLiteral("PCM_INCLUDE"), pcmInclude);
  if (!job) return Unexpected(job.error());
  return CompileJob(std::move(job).value());
}

CompileJob::Shown CompileJob::showOutput(platform::TextStorage resultView,
                                         platform::Window resultWindow) {
  ArrivingOutput arriving(resultView);
  // Most compiles are over at once: they need no event loop, what the person
  // does meanwhile waits for after them, as it always has, and their output
  // shows once, whole. More output than a view lays out at once makes a
  // compile that is not over at once either.
  bool whole = job_.readWithoutEventLoop(
      {[&arriving](QByteArrayView bytes) { arriving.outputArrived(bytes); },
       [&arriving](QByteArrayView bytes) { arriving.errorArrived(bytes); },
       [] { platform::ModalSession::stopModal(); }},
      kAtOnce, [&arriving] { return arriving.isMoreThanShownAtOnce(); });
  if (!whole) {
    const platform::BusyCursor stillTakingInput(platform::BusyCursor::Input::Taken);
    arriving.showAsItArrives();
    // A run that takes a while shows its output and its Stop button, even
    // when it began without the result window in front.
    resultWindow.makeKeyAndOrderFront();
    whole =
        platform::ModalSession::runModalForWindow(resultWindow) == platform::ModalResponse::Stop;
  }
  job_.stopReading();
  arriving.showFinalText();
  // A job's streams end as it exits: a moment more, and how it ended is known.
  if (whole) job_.waitForExit(kExiting);
  return whole ? Shown::Whole : Shown::Stopped;
}

}  // namespace tambrel
