#include "editor/DeferredHighlighting.hpp"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

#include "editor/ShownLines.hpp"

namespace tambrel::editor {
namespace {

// Typing and pasting stay below this; a load or an output of any size goes above.
constexpr int kAtOnceCharacters = 16 * 1024;
// More lines than the tallest window shows.
constexpr int kAtOnceLines = 400;
constexpr int kSliceLines = 256;
// Short enough that typing meanwhile does not lag.
constexpr qint64 kSliceNanoseconds = 8'000'000;

// The end of the line that lies lines past the one holding position.
int endOfLineAfter(QTextDocument* document, int position, int lines) {
  QTextBlock block = document->findBlock(position);
  for (int line = 0; line < lines && block.next().isValid(); ++line) block = block.next();
  return block.position() + block.length() - 1;
}

// The span of lines whose formats changed, marked changed at once: the
// document then lays them out only when they are shown.
class ChangedLines {
 public:
  void add(const QTextBlock& block) {
    if (from_ < 0) from_ = block.position();
    to_ = block.position() + block.length();
  }
  void markIn(QTextDocument* document) const {
    if (from_ >= 0) document->markContentsDirty(from_, to_ - from_);
  }

 private:
  int from_ = -1;
  int to_ = -1;
};

}  // namespace

DeferredHighlighting::DeferredHighlighting(LineHighlighter* highlighter, QPlainTextEdit* view,
                                           Rest rest)
    : QObject(highlighter), highlighter_(highlighter), view_(view), rest_(rest) {
  QTextDocument* document = view->document();
  // The highlighter hears the document's changes through this private slot of
  // Qt's; where a Qt connects it otherwise, it keeps formatting everything at
  // once, as before.
  if (!disconnect(document, SIGNAL(contentsChange(int, int, int)), highlighter,
                  SLOT(_q_reformatBlocks(int, int, int)))) {
    return;
  }
  connect(document, &QTextDocument::contentsChange, this, &DeferredHighlighting::contentsChanged);
  slices_.setInterval(0);
  connect(&slices_, &QTimer::timeout, this, &DeferredHighlighting::formatSlice);
  new LinesComingIntoView(view, this, [this] { formatShownLines(); });
}

void DeferredHighlighting::reformat(int from, int removed, int added) {
  QMetaObject::invokeMethod(highlighter_, "_q_reformatBlocks", Qt::DirectConnection,
                            Q_ARG(int, from), Q_ARG(int, removed), Q_ARG(int, added));
}

void DeferredHighlighting::contentsChanged(int from, int removed, int added) {
  if (added <= kAtOnceCharacters) {
    reformat(from, removed, added);
    return;
  }
  QTextDocument* document = view_->document();
  const int atOnceEnd = endOfLineAfter(document, from, kAtOnceLines);
  // Inside the document's change, lines marked changed are laid out only
  // when shown, whichever way they are formatted.
  const QTextBlock atOnceLast = document->findBlock(atOnceEnd);
  const QTextBlock first = document->findBlock(from);
  // In slices, a screen's height of those lines takes its formats now and
  // the others their states alone, their formats as they come into view.
  const int formattedNow = rest_ == Rest::InIdleSlices ? first.blockNumber() + linesFittingIn(view_)
                                                       : atOnceLast.blockNumber();
  const bool carriesOn = formatQuietly(first, atOnceLast, first.blockNumber(), formattedNow);
  int changeEnd = std::min(from + added, document->characterCount() - 1);
  // A comment opened at the end of what was formatted goes on in the slices,
  // past the change if need be.
  if (const QTextBlock after = atOnceLast.next(); carriesOn && after.isValid())
    changeEnd = std::max(changeEnd, after.position() + after.length() - 1);
  if (rest_ == Rest::WhenShown) {
    // Text added after the lines still waiting, as output that arrives in
    // pieces is, leaves them waiting; any other change renumbers them.
    const bool appended = removed == 0 && largeChangeFirstLine_ <= largeChangeLastLine_ &&
                          document->findBlock(from).blockNumber() >= largeChangeLastLine_;
    if (!appended) {
      shownLines_.clear();
      largeChangeFirstLine_ = document->findBlock(atOnceEnd).blockNumber() + 1;
    }
    largeChangeLastLine_ = document->findBlock(changeEnd).blockNumber();
    return;
  }
  const bool pending = slices_.isActive();
  const int next = pending ? std::min(next_.position(), atOnceEnd) : atOnceEnd;
  const int end = pending ? std::max(end_.position(), changeEnd) : changeEnd;
  next_ = QTextCursor(document);
  next_.setPosition(next);
  end_ = QTextCursor(document);
  end_.setPosition(end);
  if (next < end) slices_.start();
}

void DeferredHighlighting::formatSlice() {
  QTextDocument* document = view_->document();
  const auto [firstShown, lastShown] = shownLinesOf(view_);
  QElapsedTimer clock;
  clock.start();
  while (next_.position() < end_.position() && clock.nsecsElapsed() < kSliceNanoseconds) {
    const QTextBlock block = document->findBlock(next_.position());
    const QTextBlock last = document->findBlock(
        std::min(endOfLineAfter(document, block.position(), kSliceLines), end_.position()));
    const int lastEnd = last.position() + last.length();
    // Lines off screen change no pixel, yet the layout asks to repaint the
    // whole view and its gutter; lines on screen repaint.
    const bool shown = block.blockNumber() <= lastShown && last.blockNumber() >= firstShown;
    bool carriesOn = false;
    {
      const QSignalBlocker quiet(shown ? nullptr : document->documentLayout());
      carriesOn = formatQuietly(block, last, firstShown, lastShown);
    }
    // A changed state at the end, a comment opened there, carries the
    // formatting on to the next line.
    const QTextBlock after = last.next();
    if (carriesOn && after.isValid()) {
      end_.setPosition(std::max(end_.position(), after.position() + after.length() - 1));
    }
    next_.setPosition(std::min(lastEnd, document->characterCount() - 1));
  }
  if (next_.position() >= end_.position()) slices_.stop();
}

bool DeferredHighlighting::formatQuietly(QTextBlock block, const QTextBlock& last, int firstShown,
                                         int lastShown) {
  ChangedLines changed;
  bool carriesOn = false;
  for (int line = block.blockNumber();; block = block.next(), ++line) {
    const bool shown = line >= firstShown && line <= lastShown;
    const LineHighlighter::Formatted formatted = highlighter_->formatQuietly(
        block, shown ? LineHighlighter::Formats::Now : LineHighlighter::Formats::WhenShown);
    if (formatted.formatsChanged) changed.add(block);
    carriesOn = formatted.stateChanged;
    if (block == last) break;
  }
  changed.markIn(view_->document());
  return carriesOn;
}

void DeferredHighlighting::formatShownLines() {
  if (rest_ == Rest::WhenShown && largeChangeFirstLine_ > largeChangeLastLine_) return;
  const auto [firstShown, lastShown] = shownLinesOf(view_);
  const QTextBlock first = view_->document()->findBlockByNumber(firstShown);
  if (rest_ == Rest::InIdleSlices) {
    // Lines the slices passed off screen have their states but no formats
    // yet; the lines the slices have not reached get both from them.
    const int reached = slices_.isActive() ? next_.position() : view_->document()->characterCount();
    ChangedLines changed;
    for (QTextBlock block = first;
         block.isValid() && block.position() < reached && block.blockNumber() <= lastShown;
         block = block.next()) {
      if (block.layout()->formats().isEmpty() &&
          highlighter_->formatQuietly(block, LineHighlighter::Formats::Now).formatsChanged) {
        changed.add(block);
      }
    }
    changed.markIn(view_->document());
    return;
  }
  for (QTextBlock block = first; block.isValid() && block.blockNumber() <= lastShown;
       block = block.next()) {
    const int line = block.blockNumber();
    if (line < largeChangeFirstLine_ || line > largeChangeLastLine_ || shownLines_.contains(line))
      continue;
    shownLines_.insert(line);
    reformat(block.position(), 0, block.length() - 1);
  }
}

}  // namespace tambrel::editor
