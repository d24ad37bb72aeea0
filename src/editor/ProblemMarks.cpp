#include "editor/ProblemMarks.hpp"

#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextBlock>
#include <algorithm>
#include <map>

#include "editor/SelectionLayers.hpp"
#include "editor/ShownLines.hpp"

namespace tambrel::editor {
namespace {

// One marked problem; its span is a cursor of the document, so that it
// moves with the text around it.
struct Mark {
  QTextCursor span;
  ProblemKind kind;
  QString message;
  // Underlined by now: its line has been on screen.
  bool underlined = false;
};

// The marks of one editor, owned by it. Only the marks of lines that have
// been on screen are underlined: underlining a mark works out where it is
// drawn, laying out its line and the lines above it down from the screen.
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

  // Underlines the marks on screen that are not yet; with replaced, shows
  // the underlines anew whether or not any is added.
  void underlineShown(bool replaced) {
    const bool waiting =
        std::any_of(marks.begin(), marks.end(), [](const Mark& mark) { return !mark.underlined; });
    if (!waiting && !replaced) return;
    bool added = false;
    if (waiting) {
      const ShownLines shown = shownLinesOf(editor_);
      for (Mark& mark : marks) {
        if (mark.underlined || !shown.contains(mark.span.block().blockNumber())) continue;
        mark.underlined = true;
        added = true;
      }
    }
    if (!added && !replaced) return;
    QList<QTextEdit::ExtraSelection> selections;
    for (const Mark& mark : marks) {
      if (!mark.underlined) continue;
      QTextEdit::ExtraSelection selection;
      selection.cursor = mark.span;
      selection.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
      selection.format.setUnderlineColor(problemColor(mark.kind));
      selections << selection;
    }
    setSelectionLayer(editor_, SelectionLayer::ProblemMarks, selections);
  }

 private:
  explicit Marks(QPlainTextEdit* editor) : QObject(editor), editor_(editor) {
    setObjectName(name());
    new LinesComingIntoView(editor, this, [this] { underlineShown(false); });
  }
  static QString name() { return QStringLiteral("tambrel-problem-marks"); }

  QPlainTextEdit* editor_;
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

// The spans of the problems, null for those outside the text. Placed inside
// an edit block, a cursor leaves its line unlaid out (outside one Qt lays
// the line out to find the cursor's x); the block edits nothing, and the
// document is kept from telling of it.
std::vector<QTextCursor> spansOf(QTextDocument* document, const std::vector<Problem>& problems) {
  const QSignalBlocker silent(document);
  QTextCursor editing(document);
  editing.beginEditBlock();
  std::vector<QTextCursor> spans;
  spans.reserve(problems.size());
  for (const Problem& problem : problems) spans.push_back(spanOf(document, problem));
  editing.endEditBlock();
  return spans;
}

}  // namespace

QColor problemColor(ProblemKind kind) {
  return kind == ProblemKind::Error ? QColor(0xd0, 0x20, 0x20) : QColor(0xd0, 0x90, 0x00);
}

void showProblems(platform::TextView editor, const std::vector<Problem>& problems) {
  QPlainTextEdit* edit = editor.widget();
  Marks& marks = Marks::of(edit);
  marks.marks.clear();
  const std::vector<QTextCursor> spans = spansOf(edit->document(), problems);
  for (std::size_t index = 0; index < problems.size(); ++index) {
    if (!spans[index].isNull())
      marks.marks.push_back({spans[index], problems[index].kind, problems[index].message});
  }
  marks.underlineShown(true);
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
