#include "platform/UndoReporter.hpp"

#include <QPlainTextEdit>
#include <QTextDocument>

#include "platform/NotificationCenter.hpp"

namespace tambrel::platform {

namespace {

// Found by name: the class has no meta-object of its own to be found by.
const QString reporterName = QStringLiteral("tambrel-undo-reporter");

}  // namespace

UndoReporter& UndoReporter::of(QPlainTextEdit* edit) {
  QObject* found = edit->document()->findChild<QObject*>(reporterName, Qt::FindDirectChildrenOnly);
  if (found != nullptr) return *static_cast<UndoReporter*>(found);
  return *new UndoReporter(edit);
}

UndoReporter::UndoReporter(QPlainTextEdit* edit)
    : QObject(edit->document()), edit_(edit), steps_(edit->document()->availableUndoSteps()) {
  setObjectName(reporterName);
  QTextDocument* document = edit->document();
  // A new step is signalled as such; an undo or a redo only changes the
  // contents. Either way the step count tells what happened.
  connect(document, &QTextDocument::undoCommandAdded, this, &UndoReporter::followHistory);
  connect(document, &QTextDocument::contentsChanged, this, &UndoReporter::followHistory);
}

int UndoReporter::availableSteps() const { return edit_->document()->availableUndoSteps(); }

void UndoReporter::followHistory() {
  if (programChanges_ > 0) return;
  const int now = availableSteps();
  NotificationCenter& center = NotificationCenter::defaultCenter();
  for (; steps_ > now; --steps_)
    center.postNotification(NSUndoManagerDidUndoChangeNotification, edit_);
  for (; steps_ < now; ++steps_) {
    center.postNotification(NSUndoManagerWillCloseUndoGroupNotification, edit_);
  }
}

}  // namespace tambrel::platform
