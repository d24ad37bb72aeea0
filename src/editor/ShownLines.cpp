/*
 * Estimates the lines on screen from the default font's line height, and runs a callback when a
 * repaint request or resize may reveal more.
 */
#include "editor/ShownLines.hpp"

#include <QEvent>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <algorithm>

namespace tambrel::editor {

int linesFittingIn(const QPlainTextEdit* view) {
  const int lineHeight = QFontMetrics(view->document()->defaultFont()).lineSpacing();
  // A height of 100 with 16-pixel lines gives 6 + 1 = 7, counting one cut off below; max prevents
  // division by zero.
  return view->viewport()->height() / std::max(1, lineHeight) + 1;
}

ShownLines shownLinesOf(const QPlainTextEdit* view) {
  const int first = view->cursorForPosition(QPoint(0, 0)).blockNumber();
  return {first, first + linesFittingIn(view)};
}

LinesComingIntoView::LinesComingIntoView(QPlainTextEdit* view, QObject* owner,
                                         std::function<void()> shown)
    : QObject(owner), shown_(std::move(shown)) {
  connect(view, &QPlainTextEdit::updateRequest, this, [this] { shown_(); });
  view->viewport()->installEventFilter(this);
}

bool LinesComingIntoView::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed: the base filter returns false, so the resize still proceeds.
  if (event->type() == QEvent::Resize) shown_();
  return QObject::eventFilter(watched, event);
}

}  // namespace tambrel::editor
