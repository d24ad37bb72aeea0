/*
 * Draws line numbers and problem bars beside a text view and shows a line's problems as a tooltip.
 * Calling attach() wraps editor and gutter in one new frame that takes the editor's slot in its
 * layout. From then on the editor's signals cause repaints, and a change of its line count or font
 * also asks the layout for a new width. The gutter caches neither text nor problems: each paint
 * and each tooltip asks the editor and its marks again, so nothing here needs to be kept in step
 * with edits.
 */
#include "editor/LineNumberGutter.hpp"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>
#include <map>
#include <memory>

#include "editor/ProblemMarks.hpp"

namespace tambrel::editor {
namespace {

constexpr int padding = 6;
// Room for three digits at least, so that the text does not move while a short song grows.
constexpr int fewestDigits = 3;

// Zero still counts as one digit; 120 shrinks to 12, then 1, and gives 3.
int digitsOf(int number) {
  int digits = 1;
  while (number >= 10) {
    number /= 10;
    ++digits;
  }
  return digits;
}

}  // namespace

LineNumberGutter::LineNumberGutter(QPlainTextEdit* editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
  setFont(editor->font());
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  connect(editor, &QPlainTextEdit::updateRequest, this, [this] { update(); });
  connect(editor, &QPlainTextEdit::cursorPositionChanged, this, [this] { update(); });
  connect(editor, &QPlainTextEdit::blockCountChanged, this, [this] {
    updateGeometry();
    update();
  });
  // A font change reaches the gutter as an event of the editor, which eventFilter() picks out.
  editor->installEventFilter(this);
}

LineNumberGutter* LineNumberGutter::attach(QPlainTextEdit* editor) {
  QWidget* parent = editor->parentWidget();
  QLayout* layout = parent ? parent->layout() : nullptr;
  // Checked before anything is created, so a refusal leaves the widgets as they were. An editor
  // held by a nested layout is not found either, as indexOf() looks only at this layout's own
  // items.
  if (layout == nullptr || layout->indexOf(editor) < 0) return nullptr;
  auto* frame = new QFrame(parent);
  frame->setFrameShape(editor->frameShape());
  frame->setFrameShadow(editor->frameShadow());
  frame->setSizePolicy(editor->sizePolicy());
  // The layout hands back the editor's old item, which the caller must delete; deleting it leaves
  // the editor itself alive.
  std::unique_ptr<QLayoutItem> replaced(layout->replaceWidget(editor, frame));
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* gutter = new LineNumberGutter(editor, frame);
  row->addWidget(gutter);
  // This makes the frame the editor's parent, so updating the editor's parent widget repaints the
  // gutter too.
  row->addWidget(editor);
  // Dropped only after its shape was copied to the frame above; otherwise there would be two
  // borders, with the gutter outside the inner one.
  editor->setFrameShape(QFrame::NoFrame);
  return gutter;
}

QSize LineNumberGutter::sizeHint() const {
  const int digits = std::max(fewestDigits, digitsOf(editor_->blockCount()));
  return {2 * padding + digits * fontMetrics().horizontalAdvance(u'9'), 0};
}

void LineNumberGutter::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), palette().color(QPalette::AlternateBase));
  const QWidget* viewport = editor_->viewport();
  // Editor coordinates start at the viewport's top, which may lie lower than the gutter's. Going
  // through the shared window gives the difference to add.
  const int offset = viewport->mapTo(window(), QPoint()).y() - mapTo(window(), QPoint()).y();
  const int current = editor_->textCursor().blockNumber();
  const QColor dim = palette().color(QPalette::PlaceholderText);
  const QColor bright = palette().color(QPalette::Text);
  std::map<int, ProblemKind> marked;
  for (const MarkedLine& line : markedLines(editor_)) marked.emplace(line.line, line.kind);
  // One cursor rectangle places the first shown line; the lines below follow
  // from the layout's block heights, which asking each line's cursor
  // rectangle would shape again on every paint.
  const QAbstractTextDocumentLayout* layout = editor_->document()->documentLayout();
  QTextBlock block = editor_->cursorForPosition(QPoint(0, 0)).block();
  qreal blockTop = editor_->cursorRect(QTextCursor(block)).top() + offset;
  // The cursor rectangle gives the top of the block's first text line, not of the block. The
  // line's own y is taken off here and added back for each block below.
  if (block.isValid() && block.layout()->lineCount() > 0) blockTop -= block.layout()->lineAt(0).y();
  for (; block.isValid(); block = block.next()) {
    const qreal blockHeight = layout->blockBoundingRect(block).height();
    const qreal nextTop = blockTop + blockHeight;
    // No number is drawn, but the block's height still counts towards the position of those below.
    if (!block.isVisible() || block.layout()->lineCount() == 0) {
      blockTop = nextTop;
      continue;
    }
    const QTextLine first = block.layout()->lineAt(0);
    const int top = qRound(blockTop + first.y());
    const int height = qRound(first.height());
    // Blocks run downwards, so the first one under the painted area ends the loop. Those above it
    // are only skipped, because their heights place the rest.
    if (top > event->rect().bottom()) break;
    blockTop = nextTop;
    if (top + height < event->rect().top()) continue;
    if (const auto mark = marked.find(block.blockNumber() + 1); mark != marked.end()) {
      // A bar at the edge, in the colour of the line's worst problem.
      painter.fillRect(QRect(0, top, padding / 2, height), problemColor(mark->second));
    }
    painter.setPen(block.blockNumber() == current ? bright : dim);
    // The rectangle has the height of the block's first text line, so a wrapped line gets one
    // number, at its top.
    painter.drawText(QRect(0, top, width() - padding, height), Qt::AlignRight | Qt::AlignVCenter,
                     QString::number(block.blockNumber() + 1));
  }
}

bool LineNumberGutter::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  // The editor's line at the same height as the mouse.
  const QPoint inViewport = editor_->viewport()->mapFrom(this, QPoint(0, help->pos().y()));
  const int line = editor_->cursorForPosition(inViewport).blockNumber() + 1;
  const QString messages = problemMessagesOnLine(editor_, line);
  if (messages.isEmpty()) {
    QToolTip::hideText();
  } else {
    QToolTip::showText(help->globalPos(), messages, this);
  }
  // Handled even without messages, so the event does not go on to the parent widget.
  return true;
}

bool LineNumberGutter::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_ && event->type() == QEvent::FontChange) {
    setFont(editor_->font());
    updateGeometry();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tambrel::editor
