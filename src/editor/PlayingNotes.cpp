/*
 * Lights up stretches of the editor's text as extra selections in a layer of their own, so other
 * layers can be replaced independently. The spans shown are also kept as a property on the editor
 * widget, which playingNotes() reads back and showPlayingNotes() compares with its new list before
 * doing any work.
 */
#include "editor/PlayingNotes.hpp"

#include <QPalette>
#include <QPlainTextEdit>
#include <QTextBlock>

#include "editor/SelectionLayers.hpp"

namespace tambrel::editor {
namespace {

// Where the spans lit up now are kept, so that the next call can tell
// whether anything changed: a repaint per frame for nothing would cost.
constexpr const char* kShownProperty = "tambrelPlayingNotes";

// A block's length includes its separator, so the end is held at length - 1. On "cdef" (length 5),
// column 3 with 10 characters runs from offset 2 to 4, not into the next line. A place outside the
// text leaves the cursor null, which the caller takes as the sign to skip it.
QTextEdit::ExtraSelection selectionOf(QPlainTextEdit* edit, const TextSpan& span) {
  QTextEdit::ExtraSelection selection;
  const QTextBlock block = edit->document()->findBlockByNumber(span.line - 1);
  if (!block.isValid() || span.column < 1 || span.column - 1 >= block.length()) return selection;
  QTextCursor cursor(block);
  cursor.setPosition(block.position() + span.column - 1);
  cursor.setPosition(std::min(block.position() + span.column - 1 + span.characters,
                              block.position() + block.length() - 1),
                     QTextCursor::KeepAnchor);
  selection.cursor = cursor;
  const QPalette palette = edit->palette();
  selection.format.setBackground(palette.color(QPalette::Highlight));
  selection.format.setForeground(palette.color(QPalette::HighlightedText));
  return selection;
}

}  // namespace

void showPlayingNotes(platform::TextView editor, const std::vector<TextSpan>& notes) {
  QPlainTextEdit* edit = editor.widget();
  if (playingNotes(editor) == notes) return;
  QList<QTextEdit::ExtraSelection> selections;
  QVariantList shown;
  for (const TextSpan& span : notes) {
    QTextEdit::ExtraSelection selection = selectionOf(edit, span);
    if (selection.cursor.isNull()) continue;
    selections << selection;
    shown << QVariant::fromValue(QList<int>{span.line, span.column, span.characters});
  }
  setSelectionLayer(edit, SelectionLayer::PlayingNotes, selections);
  // Only spans that found a place were collected, so the property matches what is lit.
  edit->setProperty(kShownProperty, shown);
}

std::vector<TextSpan> playingNotes(platform::TextView editor) {
  std::vector<TextSpan> spans;
  // Before the first call the property is unset and reads as an empty list.
  for (const QVariant& value : editor.widget()->property(kShownProperty).toList()) {
    const QList<int> fields = value.value<QList<int>>();
    if (fields.size() == 3) spans.push_back({fields[0], fields[1], fields[2]});
  }
  return spans;
}

}  // namespace tambrel::editor
