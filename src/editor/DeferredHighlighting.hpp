#pragma once

#include <QObject>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include "editor/LineHighlighter.hpp"

class QPlainTextEdit;

namespace tambrel::editor {

// Keeps a highlighter from formatting a whole large change at once (a load,
// a compile's output), which for megabytes of text takes seconds and gives
// every line a layout of its own. A small change (typing, a short paste) is
// formatted at once, as the highlighter does by itself; a large one at once
// only from where it starts to a screen's height past it, the rest either in
// slices while the event loop is idle, in order, for highlighters whose lines
// depend on the lines before, or as each line comes into view, for
// highlighters whose lines stand alone. The slices give the lines off screen
// their states only; such a line takes its formats as it comes into view.
class DeferredHighlighting : public QObject {
 public:
  enum class Rest { InIdleSlices, WhenShown };

  DeferredHighlighting(LineHighlighter* highlighter, QPlainTextEdit* view, Rest rest);

 private:
  void contentsChanged(int from, int removed, int added);
  void formatSlice();
  void formatShownLines();
  // The highlighter's own handling of a change of that size there.
  void reformat(int from, int removed, int added);
  // Formats the lines from block to last without laying them out, those
  // numbered firstShown to lastShown at once and the others when shown;
  // answers whether the state last ends in changed, so that the next line
  // needs them too.
  bool formatQuietly(QTextBlock block, const QTextBlock& last, int firstShown, int lastShown);

  LineHighlighter* highlighter_;
  QPlainTextEdit* view_;
  Rest rest_;
  // In slices: from next_ to end_ is not formatted yet; both follow edits.
  QTextCursor next_;
  QTextCursor end_;
  QTimer slices_;
  // When shown: the lines of the last large change that are formatted.
  QSet<int> shownLines_;
  int largeChangeFirstLine_ = 0;
  int largeChangeLastLine_ = -1;
};

}  // namespace tambrel::editor
