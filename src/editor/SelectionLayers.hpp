#pragma once

#include <QList>
#include <QTextEdit>

class QPlainTextEdit;

namespace tambrel::editor {

// What the editor's extra selections show, each kept apart so that setting
// one leaves the others: the marks of the song's problems underneath, the
// notes being played on top.
enum class SelectionLayer { ProblemMarks, PlayingNotes };

// Replaces the layer's selections and shows every layer's.
void setSelectionLayer(QPlainTextEdit* editor, SelectionLayer layer,
                       const QList<QTextEdit::ExtraSelection>& selections);

}  // namespace tambrel::editor
