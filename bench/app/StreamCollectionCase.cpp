/*
 * Times the process layer collecting two 64 MiB streams from a shell job and sets it beside two
 * floors. measureStreamCollection builds the writer's shell commands, then hands timePair a floor
 * and the program's side, collectBoth, which runs its own event loop until the job's streams have
 * ended. The first pairing fills the figure through take; the second reruns the program against a
 * single-pipe drain and reaches the figure only as text in its note.
 */
#include <QByteArray>
#include <QEventLoop>
#include <cstdio>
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
  // The callbacks hold references to these locals, so none of them may run after the function
  // returns.
  job->readStreams({[&output](QByteArrayView bytes) { platform::appendToStream(output, bytes); },
                    [&error](QByteArrayView bytes) { platform::appendToStream(error, bytes); },
                    [&loop] { loop.quit(); }});
  // The end callback has to arrive while exec is running, because quit on a loop that has not
  // started does nothing and exec would then wait on.
  loop.exec();
  job->terminate();
  // Each stream must be exactly 67,108,864 bytes; a lost tail would otherwise pass for a faster
  // run.
  if (output.size() != kBytesEach || error.size() != kBytesEach)
    throw std::runtime_error("the job's streams came short");
}

}  // namespace

Figure measureStreamCollection(const BenchContext& context) {
  const std::string writer = shellWord(context.streamWriter);
  // 2 × 64 = 128 MiB down one pipe, the same total as the two streams together, so one byte count
  // serves both rates.
  const std::string oneStream = writer + " one " + std::to_string(2 * kMebibytesEach);
  const QString twoStreams =
      QString::fromStdString(writer + " two " + std::to_string(kMebibytesEach));

  Figure figure;
  figure.what =
      "Collecting 64 MiB of standard output and 64 MiB of standard error, "
      "interleaved 4 KiB writes (the process layer's `readStreams` in the event loop)";
  figure.floor =
      "the same writer's two pipes read with `poll` in 64 KiB reads, all of both kept in two "
      "growing buffers";
  figure.judgement = Judgement::ThroughputAtLeast;
  figure.target = 0.8;
  figure.bytes = 2.0 * static_cast<double>(kBytesEach);
  // Converted once out here so that the floor's timing holds no string conversion.
  const std::string twoStreamsText = twoStreams.toStdString();
  const TimedOperation program{{}, [&] { collectBoth(twoStreams); }};
  const PairTiming timing = timePair(context.runs,
                                     {{},
                                      [&] {
                                        const auto sizes = collectShellStreams(twoStreamsText);
                                        if (sizes.first != kBytesEach || sizes.second != kBytesEach)
                                          throw std::runtime_error("short streams");
                                      }},
                                     program);
  figure.take(timing);
  const PairTiming onePipe =
      timePair(context.runs, {{}, [&] { drainShellOutput(oneStream); }}, program);
  char note[300];
  // Rates are in decimal megabytes. The ratios divide floor time by program time, so 0.50 × means
  // the program took twice as long.
  std::snprintf(note, sizeof note,
                "against the stricter older floor, one 128 MiB stream through one pipe drained "
                "into one reused buffer (no second pipe, nothing kept): %.0f MB/s against "
                "%.0f MB/s, %.2f × (CPU %.2f ×)",
                figure.bytes / onePipe.programSeconds / 1e6,
                figure.bytes / onePipe.floorSeconds / 1e6,
                onePipe.floorSeconds / onePipe.programSeconds,
                onePipe.floorCpuSeconds / onePipe.programCpuSeconds);
  figure.note = note;
  return figure;
}

}  // namespace tambrel::bench
