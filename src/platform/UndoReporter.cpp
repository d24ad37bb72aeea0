#include "platform/UndoReporter.hpp"

#include <QPlainTextEdit>
#include <QTextDocument>

#include "platform/NotificationCenter.hpp"

namespace tambrel::platform {

UndoReporter& UndoReporter::of(QPlainTextEdit* edit) {
  QTextDocument* document = edit->document();
  if (auto* found = document->findChild<UndoReporter*>(QString(), Qt::FindDirectChildrenOnly)) {
    return *found;
  }
  return *new UndoReporter(edit);
}

UndoReporter::UndoReporter(QPlainTextEdit* edit)
    : QObject(edit->document()), edit_(edit), steps_(edit->document()->availableUndoSteps()) {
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
  for (; steps_ > now; --steps_) center.postNotification(NSUndoManagerDidUndoChangeNotification, edit_);
  for (; steps_ < now; ++steps_) {
    center.postNotification(NSUndoManagerWillCloseUndoGroupNotification, edit_);
  }
}

}  // namespace tambrel::platform
