#pragma once

#include <QObject>

class QPlainTextEdit;

namespace tambrel::platform {

// Watches one text view's undo history and posts the undo notifications:
// the will-close-undo-group notification once for every undo step that an
// edit (or a redo) adds, and the did-undo notification once after every undo,
// whichever way the undo was asked for. The program's own changes post nothing.
class UndoReporter : public QObject {
 public:
  // The reporter of edit's document, made on first use and owned by the document.
  static UndoReporter& of(QPlainTextEdit* edit);

  // Runs a change of the program's own: it posts nothing, and what it does to
  // the undo history is taken as the new starting point.
  template <typename Change>
  void programChange(Change change) {
    ++programChanges_;
    change();
    --programChanges_;
    steps_ = availableSteps();
  }

 private:
  explicit UndoReporter(QPlainTextEdit* edit);
  int availableSteps() const;
  void followHistory();

  QPlainTextEdit* edit_;
  int steps_ = 0;
  int programChanges_ = 0;
};

}  // namespace tambrel::platform
