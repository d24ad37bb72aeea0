#include "editor/LineComments.hpp"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <vector>

#include "mmltext/LineComment.hpp"

namespace tambrel::editor {
namespace {

// Added after the comment mark so that the line still reads as it did.
const QString kAdded = QString(mmltext::kLineComment) + QLatin1Char(' ');

// Where the line's comment mark is, after its leading blanks; -1 for none.
int commentMarkOf(const QString& line) {
  for (int index = 0; index < line.size(); ++index) {
    if (line[index] == mmltext::kLineComment) return index;
    if (line[index] != u' ' && line[index] != u'\t') return -1;
  }
  return -1;
}

bool isBlankLine(const QString& line) { return line.trimmed().isEmpty(); }

}  // namespace

void toggleLineComments(platform::TextView editor) {
  QPlainTextEdit* edit = editor.widget();
  const QTextCursor cursor = edit->textCursor();
  QTextDocument* document = edit->document();
  QTextBlock first = document->findBlock(cursor.selectionStart());
  QTextBlock last = document->findBlock(cursor.selectionEnd());
  // A selection that ends at a line's start does not take that line in.
  if (last != first && cursor.selectionEnd() == last.position()) last = last.previous();
  std::vector<QTextBlock> lines;
  bool allCommented = true;
  for (QTextBlock block = first; block.isValid(); block = block.next()) {
    if (!isBlankLine(block.text())) {
      lines.push_back(block);
      allCommented = allCommented && commentMarkOf(block.text()) >= 0;
    }
    if (block == last) break;
  }
  if (lines.empty()) return;
  QTextCursor change(document);
  change.beginEditBlock();
  for (const QTextBlock& block : lines) {
    if (!allCommented) {
      change.setPosition(block.position());
      change.insertText(kAdded);
      continue;
    }
    const QString text = block.text();
    const int mark = commentMarkOf(text);
    const int removed = text.mid(mark, kAdded.size()) == kAdded ? kAdded.size() : 1;
    change.setPosition(block.position() + mark);
    change.setPosition(block.position() + mark + removed, QTextCursor::KeepAnchor);
    change.removeSelectedText();
  }
  change.endEditBlock();
}

}  // namespace tambrel::editor
