#pragma once

#include <QColor>
#include <QString>
#include <vector>

#include "platform/TextView.hpp"

class QPlainTextEdit;

namespace tambrel::editor {

enum class ProblemKind { Warning, Error };

// How the marks of a kind of problem are drawn.
QColor problemColor(ProblemKind kind);

// A problem the compiler found: its place (line and column from 1, in
// characters; line 0 for the file as a whole), its kind and its message.
struct Problem {
  int line = 0;
  int column = 0;
  ProblemKind kind = ProblemKind::Error;
  QString message;
};

// Marks the problems in the editor, replacing those marked before: a wavy
// underline from each one's column to the end of the word there, and a
// mark beside its line number; hovering either shows the message. The marks move
// with the text as it is edited. Only the look changes: the text, the
// cursor, the undo history and the modification count stay as they are.
void showProblems(platform::TextView editor, const std::vector<Problem>& problems);

// The lines marked now, from 1, each once, with its worst problem's kind.
struct MarkedLine {
  int line = 1;
  ProblemKind kind = ProblemKind::Error;
};
std::vector<MarkedLine> markedLines(const QPlainTextEdit* editor);

// The messages of the problems marked at a position of the text, one a
// line; empty when there is none.
QString problemMessagesAt(const QPlainTextEdit* editor, int position);

// The messages of the problems marked on a line (from 1), one a line.
QString problemMessagesOnLine(const QPlainTextEdit* editor, int line);

// Puts the cursor on the first marked problem after it, or on the first of
// all past the last one, and the keyboard in the editor. Does nothing when
// nothing is marked.
void goToNextProblem(platform::TextView editor);

}  // namespace tambrel::editor
