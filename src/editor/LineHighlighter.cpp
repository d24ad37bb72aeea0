#include "editor/LineHighlighter.hpp"

namespace tambrel::editor {

LineHighlighter::Formatted LineHighlighter::formatQuietly(QTextBlock block, Formats formats) {
  const int stateBefore = block.userState();
  QTextLayout* layout = block.layout();
  // Text being composed in an input method shifts the formats around it;
  // Qt's highlighter knows how, and the line is the one being typed on.
  if (!layout->preeditAreaText().isEmpty()) {
    rehighlightBlock(block);
    return {block.userState() != stateBefore, true};
  }
  const QTextBlock previous = block.previous();
  const int previousState = previous.isValid() ? previous.userState() : -1;
  const bool hasFormats = !layout->formats().isEmpty();
  if (formats == Formats::WhenShown && !hasFormats) {
    const int state = styleLine(block.text(), previousState, nullptr);
    block.setUserState(state);
    return {state != stateBefore, false};
  }
  Ranges ranges;
  const int state = styleLine(block.text(), previousState, &ranges);
  const bool formatsChanged = !ranges.isEmpty() || hasFormats;
  if (formatsChanged) layout->setFormats(ranges);
  block.setUserState(state);
  return {state != stateBefore, formatsChanged};
}

void LineHighlighter::highlightBlock(const QString& text) {
  Ranges ranges;
  const int state = styleLine(text, previousBlockState(), &ranges);
  for (const QTextLayout::FormatRange& range : ranges)
    setFormat(range.start, range.length, range.format);
  setCurrentBlockState(state);
}

}  // namespace tambrel::editor
