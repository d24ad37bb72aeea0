#include <QByteArray>
#include <QEventLoop>
#include <stdexcept>

#include "Cases.hpp"
#include "ChildProcess.hpp"
#include "Floors.hpp"
#include "PairTiming.hpp"
#include "platform/ShellJob.hpp"
#include "tambrel/common/shell_word.hpp"

namespace tambrel::bench {

namespace {

constexpr int kMebibytesEach = 64;
constexpr qsizetype kBytesEach = qsizetype{kMebibytesEach} * 1024 * 1024;

// What the compile run does with its job: start it, read both streams from
// the event loop to their ends, keeping all of each.
void collectBoth(const QString& command) {
  Result<platform::ShellJob> job =
      platform::ShellJob::launch(command, QStringLiteral("PCM_INCLUDE"), QString());
  if (!job) throw std::runtime_error("cannot start the job: " + job.error().reason);
  QByteArray output;
  QByteArray error;
  QEventLoop loop;
  job->readStreams({[&output](QByteArrayView bytes) { platform::appendToStream(output, bytes); },
                    [&error](QByteArrayView bytes) { platform::appendToStream(error, bytes); },
                    [&loop] { loop.quit(); }});
  loop.exec();
  job->terminate();
  if (output.size() != kBytesEach || error.size() != kBytesEach)
    throw std::runtime_error("the job's streams came short");
}

}  // namespace

Figure measureStreamCollection(const BenchContext& context) {
  const std::string writer = shellWord(context.streamWriter);
  const std::string oneStream = writer + " one " + std::to_string(2 * kMebibytesEach);
  const QString twoStreams =
      QString::fromStdString(writer + " two " + std::to_string(kMebibytesEach));

  Figure figure;
  figure.what =
      "Collecting 64 MiB of standard output and 64 MiB of standard error, "
      "interleaved 4 KiB writes (the process layer's `readStreams` in the event loop)";
  figure.floor = "one reader draining one 128 MiB stream through a pipe";
  figure.judgement = Judgement::ThroughputAtLeast;
  figure.target = 0.5;
  figure.bytes = 2.0 * static_cast<double>(kBytesEach);
  const PairTiming timing = timePair(context.runs, {{}, [&] { drainShellOutput(oneStream); }},
                                     {{}, [&] { collectBoth(twoStreams); }});
  figure.floorValue = timing.floorSeconds;
  figure.programValue = timing.programSeconds;
  return figure;
}

}  // namespace tambrel::bench
