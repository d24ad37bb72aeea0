#pragma once

#include <QList>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextLayout>

namespace tambrel::editor {

// A highlighter whose line formats follow from the line's text and the state
// the line before it ended in, and nothing else. That lets a line be given
// its formats directly, besides Qt's own way: Qt's highlighter, called
// outside a change of the document, has the document lay out each line it
// formats at once, which for lines off screen is most of the cost.
class LineHighlighter : public QSyntaxHighlighter {
 public:
  using Ranges = QList<QTextLayout::FormatRange>;

  using QSyntaxHighlighter::QSyntaxHighlighter;

  // Gives block its formats and its end state without laying it out; the
  // caller marks the lines changed, once for many of them. Answers whether
  // the state the line ends in changed, so that the next line needs them too.
  bool formatQuietly(QTextBlock block);

 protected:
  // The formats of a line, in order, not overlapping, neighbours of one
  // format joined (as Qt's highlighter joins them); answers its end state.
  virtual int styleLine(const QString& text, int previousState, Ranges& ranges) = 0;

 private:
  void highlightBlock(const QString& text) final;
};

}  // namespace tambrel::editor
