#include "platform/TextView.hpp"

#include <QHash>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace tambrel::platform {
namespace {

// Text appended inside an open batch, per view, waiting for endEditing.
struct Batch {
  int depth = 0;
  QString pending;
};

QHash<QPlainTextEdit*, Batch>& batches() {
  static QHash<QPlainTextEdit*, Batch> all;
  return all;
}

// Runs a change of the program's own with undo recording off, so that it
// neither becomes an undo step nor closes an undo group.
template <typename Change>
void withoutUndo(QPlainTextEdit* edit, Change change) {
  QTextDocument* document = edit->document();
  const bool undo = document->isUndoRedoEnabled();
  document->setUndoRedoEnabled(false);
  change(document);
  document->setUndoRedoEnabled(undo);
}

void insertAtEnd(QPlainTextEdit* edit, const QString& text) {
  if (text.isEmpty()) return;
  withoutUndo(edit, [&](QTextDocument* document) {
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
  });
}

}  // namespace

void TextStorage::setString(const QString& text) {
  batches()[edit_].pending.clear();
  withoutUndo(edit_, [&](QTextDocument* document) { document->setPlainText(text); });
}

void TextStorage::appendString(const QString& text) {
  auto found = batches().find(edit_);
  if (found != batches().end() && found->depth > 0) {
    found->pending += text;
    return;
  }
  insertAtEnd(edit_, text);
}

void TextStorage::beginEditing() { ++batches()[edit_].depth; }

void TextStorage::endEditing() {
  Batch& batch = batches()[edit_];
  if (batch.depth == 0) return;
  if (--batch.depth > 0) return;
  const QString pending = std::move(batch.pending);
  batch.pending.clear();
  if (edit_->document()->isEmpty()) {
    // One layout of the whole text, not an insert into an empty document.
    withoutUndo(edit_, [&](QTextDocument* document) { document->setPlainText(pending); });
  } else {
    insertAtEnd(edit_, pending);
  }
}

void TextStorage::setFont(const Font& font) {
  edit_->setFont(font.qfont());
  edit_->document()->setDefaultFont(font.qfont());
}

QString TextStorage::string() const {
  // toPlainText would turn no-break spaces into spaces; the raw text keeps every
  // character and only marks block ends with the paragraph separator.
  QString text = edit_->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return text + batches().value(edit_).pending;
}

}  // namespace tambrel::platform
