// Checking the song as it is typed, in this process: its problems marked in
// the editor and counted in the main window's status line.
#include <vector>

#include "app/TambrelCtrl.hpp"
#include "editor/ProblemMarks.hpp"

namespace tambrel {
namespace {

// A problem in an included file is marked at the song's own line that
// brings it in: its #INCLUDE, or the phrase's use.
mml::Location placeInSong(const mml::Diagnostic& diagnostic) {
  if (diagnostic.context.empty()) return diagnostic.location;
  return diagnostic.context.back().location;
}

std::vector<editor::Problem> problemsOf(const livecheck::CheckedSong& checked) {
  std::vector<editor::Problem> problems;
  for (const mml::Diagnostic& diagnostic : checked.diagnostics) {
    const bool error = diagnostic.severity == mml::Severity::Error;
    const mml::Location place = placeInSong(diagnostic);
    problems.push_back({place.line, place.column,
                        error ? editor::ProblemKind::Error : editor::ProblemKind::Warning,
                        QString::fromLatin1(error ? "error: " : "warning: ") +
                            QString::fromStdString(diagnostic.message)});
  }
  return problems;
}

// "2 errors, 1 warning"; "No problems" for none.
QString problemCount(const livecheck::CheckedSong& checked) {
  QStringList parts;
  const auto counted = [&](int count, const char* one, const char* many) {
    if (count > 0)
      parts << QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
  };
  counted(checked.errorCount(), "error", "errors");
  counted(checked.warningCount(), "warning", "warnings");
  return parts.isEmpty() ? QStringLiteral("No problems") : parts.join(QStringLiteral(", "));
}

}  // namespace

void TambrelCtrl::startLiveChecking() {
  // The editor's document owns the check, which lives as long as the text it reads.
  live_check = new livecheck::LiveCheck(
      editText.document(),
      [this] {
        return livecheck::LiveCheck::Place{name_file.value_or(QString()), prefPCMdir.stringValue()};
      },
      [this](std::shared_ptr<const livecheck::CheckedSong> checked) {
        songChecked(std::move(checked));
      });
}

void TambrelCtrl::songChecked(std::shared_ptr<const livecheck::CheckedSong> checked) {
  checked_song = std::move(checked);
  editor::showProblems(editText, problemsOf(*checked_song));
  problemsButton.setTitle(problemCount(*checked_song));
  showSongShape();
  showCursorTime();
}

void TambrelCtrl::problemsBtn(Sender) {
  mainWin.makeKeyAndOrderFront();
  editor::goToNextProblem(editText);
}

}  // namespace tambrel
