#include "compile/CompileJob.hpp"

#include <utility>

#include "compile/StreamDecoding.hpp"

namespace tambrel {

Result<CompileJob> CompileJob::start(const QString& commandText, const QString& pcmInclude) {
  Result<platform::ShellJob> job =
      platform::ShellJob::launch(commandText, QStringLiteral("PCM_INCLUDE"), pcmInclude);
  if (!job) return Unexpected(job.error());
  return CompileJob(std::move(job).value());
}

CompileOutput CompileJob::collectOutput() {
  platform::CollectedStreams streams = job_.collectStreams();
  CompileOutput text;
  // The output's bytes go as soon as they are decoded: a large output is then
  // held as text and in the view, not a third time as bytes, while it is shown.
  text.output = decodedOutputText(std::exchange(streams.output, {}));
  if (!streams.error.isEmpty()) text.error = decodedErrorText(streams.error);
  return text;
}

}  // namespace tambrel
