#include <QString>
#include <optional>
#include <utility>

#include "app/SharedState.hpp"
#include "app/TambrelCtrl.hpp"
#include "compile/CommandText.hpp"
#include "compile/StreamDecoding.hpp"
#include "platform/BusyCursor.hpp"
#include "platform/Font.hpp"
#include "platform/Paths.hpp"
#include "platform/ShellJob.hpp"

namespace tambrel {
namespace {

const QString kInvalidOutputText = QStringLiteral("error : invalid string");

platform::Font resultFont() {
  constexpr double kPoints = 10.0;
  if (auto monaco = platform::Font::fontWithName(QStringLiteral("Monaco"), kPoints)) return *monaco;
  return platform::Font::userFixedPitchFont(kPoints);
}

}  // namespace

void TambrelCtrl::compileBtn(Sender) {
  if (!state::name_file) return;
  if (prefReloadCheck.intValue() != 0) {
    readTextFromFile();
  } else {
    saveTextToFile();
  }
  resultWin.makeKeyAndOrderFront();
  platform::TextStorage result = text.textStorage();
  result.setString(QString());

  const std::optional<ConfigDict> record = getDictByPopup();
  if (!record) return;
  const QString script = scriptPath(*record, platform::Bundle::mainBundle().bundlePath());
  const QString command = commandText(*record, script, *state::name_file);
  const QString pcmInclude = prefPCMdir.stringValue();

  std::optional<platform::ShellJob> job;
  platform::CollectedStreams streams;
  {
    // Nothing else is handled until the job's streams end; the cursor says so.
    const platform::BusyCursor busy;
    platform::ShellJob::Launch launch =
        platform::ShellJob::launch(command, QStringLiteral("PCM_INCLUDE"), pcmInclude);
    if (!launch.job) {
      result.appendString(QStringLiteral("error : cannot start /bin/sh: ") + launch.failureReason);
      result.setFont(resultFont());
      return;
    }
    job.emplace(std::move(*launch.job));
    streams = job->collectStreams();
  }

  // The output's bytes go as soon as they are decoded: a large output is then
  // held as text and in the view, not a third time as bytes, while it is shown.
  const std::optional<QString> output = decodedOutputText(std::exchange(streams.output, {}));
  if (!output) result.appendString(kInvalidOutputText);
  result.beginEditing();
  if (!streams.error.isEmpty()) result.appendString(decodedErrorText(streams.error));
  if (output) result.appendString(*output);
  result.endEditing();
  result.setFont(resultFont());
  job->terminate();
}

}  // namespace tambrel
