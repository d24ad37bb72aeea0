#include "editor/LineHighlighter.hpp"

namespace tambrel::editor {

bool LineHighlighter::formatQuietly(QTextBlock block) {
  const int stateBefore = block.userState();
  QTextLayout* layout = block.layout();
  // Text being composed in an input method shifts the formats around it;
  // Qt's highlighter knows how, and the line is the one being typed on.
  if (!layout->preeditAreaText().isEmpty()) {
    rehighlightBlock(block);
    return block.userState() != stateBefore;
  }
  const QTextBlock previous = block.previous();
  Ranges ranges;
  const int state = styleLine(block.text(), previous.isValid() ? previous.userState() : -1, ranges);
  if (!ranges.isEmpty() || !layout->formats().isEmpty()) layout->setFormats(ranges);
  block.setUserState(state);
  return state != stateBefore;
}

void LineHighlighter::highlightBlock(const QString& text) {
  Ranges ranges;
  const int state = styleLine(text, previousBlockState(), ranges);
  for (const QTextLayout::FormatRange& range : ranges)
    setFormat(range.start, range.length, range.format);
  setCurrentBlockState(state);
}

}  // namespace tambrel::editor
