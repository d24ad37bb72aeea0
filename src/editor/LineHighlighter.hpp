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

  // Whether a line takes its formats now, or only its end state while it has
  // no formats yet: a line off screen needs none until it is shown, and the
  // formats of every line of a large song would hold more than its text.
  enum class Formats { Now, WhenShown };

  struct Formatted {
    bool stateChanged = false;  // so the next line needs formatting too
    bool formatsChanged = false;
  };

  using QSyntaxHighlighter::QSyntaxHighlighter;

  // Gives block its end state, and its formats unless formats says they may
  // wait and the line has none (formats, once given, always follow the
  // text), without laying it out; the caller marks the lines whose formats
  // changed, once for many of them.
  Formatted formatQuietly(QTextBlock block, Formats formats);

 protected:
  // The formats of a line into ranges, in order, not overlapping, neighbours
  // of one format joined (as Qt's highlighter joins them); answers its end
  // state. Ranges is null when only the end state is wanted.
  virtual int styleLine(const QString& text, int previousState, Ranges* ranges) = 0;

 private:
  void highlightBlock(const QString& text) final;
};

}  // namespace tambrel::editor
