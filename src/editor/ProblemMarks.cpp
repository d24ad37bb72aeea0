/*
 * Keeps the compiler's problems as marks on the editor and answers questions about them.
 * showProblems() replaces the whole set, storing each mark in a child object of the editor and
 * drawing its underline through a selection layer. The other functions look that object up and
 * read line numbers and positions from the marks' cursors at the time of the call, so their
 * answers follow edits made since. Without that object they report no marks.
 */
#include "editor/ProblemMarks.hpp"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <algorithm>
#include <map>

#include "editor/SelectionLayers.hpp"

namespace tambrel::editor {
namespace {

// One marked problem; its span is a cursor of the document, so that it
// moves with the text around it.
struct Mark {
  QTextCursor span;
  ProblemKind kind;
  QString message;
};

// The marks of one editor, owned by it.
class Marks : public QObject {
 public:
  // Found by name: the class has no meta-object of its own to be found by.
  static Marks* find(const QPlainTextEdit* editor) {
    // The cast is unchecked, so no other direct child of the editor may carry this object name.
    return static_cast<Marks*>(editor->findChild<QObject*>(name(), Qt::FindDirectChildrenOnly));
  }
  static Marks& of(QPlainTextEdit* editor) {
    Marks* found = find(editor);
    // Created on first use; the editor, as its parent, deletes it.
    return found != nullptr ? *found : *new Marks(editor);
  }

  std::vector<Mark> marks;

 private:
  explicit Marks(QPlainTextEdit* editor) : QObject(editor) { setObjectName(name()); }
  static QString name() { return QStringLiteral("tambrel-problem-marks"); }
};

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// From the column to the end of the word there; the line's last character
// when the column is past its end. Null for a place outside the text.
QTextCursor spanOf(QTextDocument* document, const Problem& problem) {
  const QTextBlock block = document->findBlockByNumber(problem.line - 1);
  if (problem.line < 1 || !block.isValid()) return QTextCursor();
  const QString text = block.text();
  if (text.isEmpty()) return QTextCursor();
  // On "c4 d8", column 4 gives start 3 and the span "d8". Column 9 is held at 4 and marks just
  // "8", and column 0 is held at the first character.
  int start = std::clamp(problem.column - 1, 0, static_cast<int>(text.size()) - 1);
  // The span starts out one character long, so it is never empty, even when the column falls on a
  // blank.
  int end = start + 1;
  while (end < text.size() && !isBlank(text[end])) ++end;
  QTextCursor span(document);
  span.setPosition(block.position() + start);
  span.setPosition(block.position() + end, QTextCursor::KeepAnchor);
  return span;
}

}  // namespace

QColor problemColor(ProblemKind kind) {
  return kind == ProblemKind::Error ? QColor(0xd0, 0x20, 0x20) : QColor(0xd0, 0x90, 0x00);
}

void showProblems(platform::TextView editor, const std::vector<Problem>& problems) {
  QPlainTextEdit* edit = editor.widget();
  std::vector<Mark>& marks = Marks::of(edit).marks;
  marks.clear();
  QList<QTextEdit::ExtraSelection> selections;
  for (const Problem& problem : problems) {
    const QTextCursor span = spanOf(edit->document(), problem);
    if (span.isNull()) continue;
    marks.push_back({span, problem.kind, problem.message});
    QTextEdit::ExtraSelection selection;
    selection.cursor = span;
    selection.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    selection.format.setUnderlineColor(problemColor(problem.kind));
    selections << selection;
  }
  setSelectionLayer(edit, SelectionLayer::ProblemMarks, selections);
  // The gutter's marks are painted from the marks.
  edit->parentWidget()->update();
}

std::vector<MarkedLine> markedLines(const QPlainTextEdit* editor) {
  const Marks* found = Marks::find(editor);
  if (found == nullptr) return {};
  // The map's keys give each line once, in ascending order.
  std::map<int, ProblemKind> worst;
  for (const Mark& mark : found->marks) {
    const int line = mark.span.block().blockNumber() + 1;
    const auto [entry, added] = worst.emplace(line, mark.kind);
    // An error overrides a warning already entered for the line, while a later warning leaves an
    // error alone, so the order of the marks does not matter.
    if (!added && mark.kind == ProblemKind::Error) entry->second = ProblemKind::Error;
  }
  std::vector<MarkedLine> lines;
  for (const auto& [line, kind] : worst) lines.push_back({line, kind});
  return lines;
}

QString problemMessagesAt(const QPlainTextEdit* editor, int position) {
  const Marks* found = Marks::find(editor);
  if (found == nullptr) return {};
  QStringList messages;
  for (const Mark& mark : found->marks) {
    // Both ends count, so the position just after the word's last character still finds the
    // message.
    if (position >= mark.span.selectionStart() && position <= mark.span.selectionEnd()) {
      messages << mark.message;
    }
  }
  return messages.join(QLatin1Char('\n'));
}

QString problemMessagesOnLine(const QPlainTextEdit* editor, int line) {
  const Marks* found = Marks::find(editor);
  if (found == nullptr) return {};
  QStringList messages;
  for (const Mark& mark : found->marks) {
    if (mark.span.block().blockNumber() + 1 == line) messages << mark.message;
  }
  return messages.join(QLatin1Char('\n'));
}

void goToNextProblem(platform::TextView editor) {
  QPlainTextEdit* edit = editor.widget();
  const Marks* found = Marks::find(edit);
  if (found == nullptr || found->marks.empty()) return;
  std::vector<int> starts;
  for (const Mark& mark : found->marks) starts.push_back(mark.span.selectionStart());
  // Marks stand in the order the problems were given, but upper_bound() needs ascending positions.
  std::sort(starts.begin(), starts.end());
  const int here = edit->textCursor().position();
  // Strictly after the cursor, so repeated calls move on. With starts 5 and 20, a cursor at 5 goes
  // to 20, and one at 20 wraps round to 5. Problems that share a start count as one stop.
  const auto next = std::upper_bound(starts.begin(), starts.end(), here);
  QTextCursor cursor = edit->textCursor();
  cursor.setPosition(next != starts.end() ? *next : starts.front());
  edit->setTextCursor(cursor);
  edit->centerCursor();
  edit->setFocus(Qt::OtherFocusReason);
}

}  // namespace tambrel::editor
