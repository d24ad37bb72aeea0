// The compile run: save or reload the source, run the chosen configuration's
// script on it, show what the script writes as it runs, and how it ended;
// and the Stop button, which ends a run early.
#include <QString>
#include <optional>

#include "app/TambrelCtrl.hpp"
#include "compile/CommandText.hpp"
#include "compile/CompileJob.hpp"
#include "editor/WindowTitle.hpp"
#include "platform/BusyCursor.hpp"
#include "platform/Font.hpp"
#include "platform/ModalSession.hpp"
#include "platform/Panels.hpp"
#include "platform/Paths.hpp"

namespace tambrel {
namespace {

// Looked up at the first compile only: finding a family asks fontconfig, which
// every compile used to pay for.
const platform::Font& resultFont(std::optional<platform::Font>& found) {
  constexpr double kPoints = 10.0;
  if (!found) {
    found = platform::Font::fontWithName(QStringLiteral("Monaco"), kPoints);
    if (!found) found = platform::Font::userFixedPitchFont(kPoints);
  }
  return *found;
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

void TambrelCtrl::compileBtn(Sender) { runCompile(ResultShown::FromTheStart); }

bool TambrelCtrl::runCompile(ResultShown shown) {
  if (!name_file) {
    mainWin.showStatusMessage(
        QStringLiteral("Save the song first: Compile runs on the saved file"));
    return false;
  }
  if (prefReloadCheck.intValue() != 0) {
    if (save_cnt != 0 && !agreesToDiscardChanges(*name_file)) return false;
    dropRecoveryCopy();
    readTextFromFile();
  } else if (!saveTextToFile()) {
    // The user has been told why; a run on the old file would report on a
    // song that is not the one on screen.
    return false;
  }
  if (shown == ResultShown::FromTheStart) resultWin.makeKeyAndOrderFront();
  // The last run's output stays until this run's takes its place, with no
  // turn of the event loop between: emptying the view first as well would
  // cost a second change of its whole text.
  platform::TextStorage result = text.textStorage();

  const std::optional<ConfigDict> record = getDictByPopup();
  if (!record) {
    result.setString(QString());
    resultWin.setTitle(editor::compileOutputTitle());
    resultWin.makeKeyAndOrderFront();
    return false;
  }
  const QString script = scriptPath(*record, platform::Bundle::mainBundle().bundlePath());
  const QString command = commandText(*record, script, *name_file);

  // The cursor says that the program is busy until the compile is over.
  const platform::BusyCursor busy;
  Result<CompileJob> job = CompileJob::start(command, prefPCMdir.stringValue());
  if (!job) {
    result.setString(QStringLiteral("error : cannot start /bin/sh: ") +
                     QString::fromStdString(job.error().reason));
    result.setFont(resultFont(result_font));
    resultWin.setTitle(editor::compileOutputTitle());
    resultWin.makeKeyAndOrderFront();
    return false;
  }
  // Set before the output arrives, so that it is laid out once, in this font.
  result.setFont(resultFont(result_font));
  resultWin.setTitle(editor::runningCompileTitle());
  stopButton.setEnabled(true);
  const CompileJob::Shown output = job->showOutput(result, resultWin);
  stopButton.setEnabled(false);
  const std::optional<platform::JobStatus> status = job->terminate();
  const bool stopped = output == CompileJob::Shown::Stopped;
  resultWin.setTitle(stopped ? editor::stoppedCompileTitle() : editor::endedCompileTitle(status));
  return !stopped;
}

void TambrelCtrl::stopBtn(Sender) { platform::ModalSession::abortModal(); }

}  // namespace tambrel
