// The compile run: save or reload the source, run the chosen configuration's
// script on it, show what the script wrote.
#include <QString>
#include <optional>
#include <utility>

#include "app/TambrelCtrl.hpp"
#include "compile/CommandText.hpp"
#include "compile/CompileJob.hpp"
#include "platform/BusyCursor.hpp"
#include "platform/Font.hpp"
#include "platform/Panels.hpp"
#include "platform/Paths.hpp"

namespace tambrel {
namespace {

const QString kInvalidOutputText = QStringLiteral("error : invalid string");

platform::Font resultFont() {
  constexpr double kPoints = 10.0;
  if (auto monaco = platform::Font::fontWithName(QStringLiteral("Monaco"), kPoints)) return *monaco;
  return platform::Font::userFixedPitchFont(kPoints);
}

// A reload replaces the editor's text with the file's; typing that was not
// saved goes only when the user says so.
bool agreesToDiscardChanges(const QString& path) {
  return platform::Alert::alertWithMessageText(
             QStringLiteral("Reload \"%1\" and discard your unsaved changes?")
                 .arg(platform::lastPathComponent(path)),
             QStringLiteral("Reload and Discard"), QStringLiteral("Cancel"), QString(),
             QStringLiteral("The compile runs on the file as it is on disk."))
             .runModal() == platform::NSAlertDefaultReturn;
}

}  // namespace

void TambrelCtrl::compileBtn(Sender) {
  if (!name_file) {
    mainWin.showStatusMessage(
        QStringLiteral("Save the song first: Compile runs on the saved file"));
    return;
  }
  if (prefReloadCheck.intValue() != 0) {
    if (save_cnt != 0 && !agreesToDiscardChanges(*name_file)) return;
    readTextFromFile();
  } else if (!saveTextToFile()) {
    // The user has been told why; a run on the old file would report on a
    // song that is not the one on screen.
    return;
  }
  resultWin.makeKeyAndOrderFront();
  platform::TextStorage result = text.textStorage();
  result.setString(QString());

  const std::optional<ConfigDict> record = getDictByPopup();
  if (!record) return;
  const QString script = scriptPath(*record, platform::Bundle::mainBundle().bundlePath());
  const QString command = commandText(*record, script, *name_file);

  std::optional<CompileJob> job;
  CompileOutput written;
  {
    // Nothing else is handled until the job's streams end; the cursor says so.
    const platform::BusyCursor busy;
    Result<CompileJob> started = CompileJob::start(command, prefPCMdir.stringValue());
    if (!started) {
      result.appendString(QStringLiteral("error : cannot start /bin/sh: ") +
                          QString::fromStdString(started.error().reason));
      result.setFont(resultFont());
      return;
    }
    job.emplace(std::move(started).value());
    written = job->collectOutput();
  }

  if (!written.output) result.appendString(kInvalidOutputText);
  result.beginEditing();
  result.appendString(written.error);
  if (written.output) result.appendString(*std::exchange(written.output, std::nullopt));
  result.endEditing();
  result.setFont(resultFont());
  job->terminate();
}

}  // namespace tambrel
