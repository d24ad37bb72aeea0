/*
 * Builds every window title as a plain string, the compile titles all through one helper so that
 * they share a prefix, and ties the main window's title to a text field by a signal connection.
 */
#include "editor/WindowTitle.hpp"

#include <QLineEdit>
#include <QWidget>

namespace tambrel::editor {

QString mainWindowTitle(const QString& fileName) {
  const QString application = QStringLiteral("Tambrel");
  if (fileName.isEmpty()) return application + QStringLiteral("[*]");
  return fileName + QStringLiteral("[*] — ") + application;
}

namespace {

QString withOutcome(const QString& outcome) {
  return compileOutputTitle() + QStringLiteral(" — ") + outcome;
}

}  // namespace

QString compileOutputTitle() { return QStringLiteral("Compile output"); }

QString runningCompileTitle() { return withOutcome(QStringLiteral("running")); }

QString stoppedCompileTitle() { return withOutcome(QStringLiteral("stopped")); }

QString endedCompileTitle(const std::optional<platform::JobStatus>& status) {
  // An absent status must be told first, since the tests below read through it.
  if (!status) return withOutcome(QStringLiteral("terminated"));
  if (status->kind == platform::JobStatus::Kind::KilledBySignal)
    return withOutcome(QStringLiteral("killed by signal %1").arg(status->number));
  // The number is an exit status here, the signal case having returned already.
  if (status->number == 0) return withOutcome(QStringLiteral("finished"));
  return withOutcome(QStringLiteral("exit status %1").arg(status->number));
}

void titleAfterFileName(platform::Window window, platform::TextField field) {
  QWidget* widget = window.widget();
  QLineEdit* edit = field.widget();
  widget->setWindowTitle(mainWindowTitle(edit->text()));
  // textChanged tells only of later edits, hence the first title set above. With widget as its
  // context, the connection ends when widget is destroyed.
  QObject::connect(edit, &QLineEdit::textChanged, widget, [widget](const QString& name) {
    widget->setWindowTitle(mainWindowTitle(name));
  });
}

}  // namespace tambrel::editor
