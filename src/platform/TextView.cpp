#include "platform/TextView.hpp"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/UndoReporter.hpp"

namespace tambrel::platform {
namespace {

// Text appended inside an open batch of a view, waiting for endEditing. It
// belongs to the view, so that it goes with it.
class Batch : public QObject {
 public:
  static Batch& of(QPlainTextEdit* edit) {
    QObject* found = edit->findChild<QObject*>(batchName, Qt::FindDirectChildrenOnly);
    if (found != nullptr) return *static_cast<Batch*>(found);
    return *new Batch(edit);
  }

  int depth = 0;
  QString pending;

 private:
  // Found by name: the class has no meta-object of its own to be found by.
  static inline const QString batchName = QStringLiteral("tambrel-editing-batch");
  explicit Batch(QPlainTextEdit* edit) : QObject(edit) { setObjectName(batchName); }
};

// The document splits lines at all of these and keeps none of them, so each
// line's block remembers which one ended it; "\n" is the default and is not stored.
constexpr int lineEndProperty = QTextFormat::UserProperty + 1;

bool endsLine(QChar c) {
  return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator ||
         c == QChar(0xfdd0) || c == QChar(0xfdd1);
}

bool endsLinesOnlyWithNewlines(QStringView text) {
  return !text.contains(QLatin1Char('\r')) && !text.contains(QChar::ParagraphSeparator) &&
         !text.contains(QChar(0xfdd0)) && !text.contains(QChar(0xfdd1));
}

// Text as the document takes it: every line end a "\n", with the original line
// ends kept aside in order.
struct Lines {
  QString text;
  std::vector<QString> ends;
  // Every line end is "\n": then text is the given text itself, not a copy,
  // and ends stays empty, so that a large text is not held twice.
  bool onlyNewlines = false;
};

Lines splitLines(const QString& text) {
  Lines lines;
  if (endsLinesOnlyWithNewlines(text)) {
    lines.text = text;
    lines.onlyNewlines = true;
    return lines;
  }
  lines.text.reserve(text.size());
  qsizetype untaken = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (!endsLine(c)) continue;
    lines.text.append(QStringView(text).sliced(untaken, i - untaken));
    if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
      lines.ends.emplace_back(QStringLiteral("\r\n"));
      ++i;
    } else {
      lines.ends.emplace_back(c == QLatin1Char('\n') ? QStringLiteral("\n") : QString(c));
    }
    lines.text += QLatin1Char('\n');
    untaken = i + 1;
  }
  lines.text.append(QStringView(text).sliced(untaken));
  return lines;
}

QString lineEnd(const QTextBlock& block) {
  const QVariant end = block.blockFormat().property(lineEndProperty);
  return end.isValid() ? end.toString() : QStringLiteral("\n");
}

// Whether a block of the document keeps a line end other than "\n".
bool keepsOtherLineEnds(const QTextDocument* document) {
  const QList<QTextFormat> formats = document->allFormats();
  return std::any_of(formats.begin(), formats.end(),
                     [](const QTextFormat& format) { return format.hasProperty(lineEndProperty); });
}

void setLineEnd(QTextBlock block, const QString& end) {
  if (lineEnd(block) == end) return;
  QTextBlockFormat format = block.blockFormat();
  if (end == QLatin1String("\n")) {
    format.clearProperty(lineEndProperty);
  } else {
    format.setProperty(lineEndProperty, end);
  }
  QTextCursor(block).setBlockFormat(format);
}

// Runs a change of the program's own with undo recording off, so that it
// neither becomes an undo step nor posts an undo notification. Turning undo
// off also empties the history, which could not be replayed over the new text.
template <typename Change>
void withoutUndo(QPlainTextEdit* edit, Change change) {
  UndoReporter::of(edit).programChange([&] {
    QTextDocument* document = edit->document();
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    change(document);
    document->setUndoRedoEnabled(undo);
  });
}

// Where text goes: after the text there is, or in place of all of it.
enum class Placement { AtEnd, ReplacingAll };

// Placement::ReplacingAll for an empty document: one layout of the whole
// text rather than an insert.
Placement placementInto(const QPlainTextEdit* edit) {
  return edit->document()->isEmpty() ? Placement::ReplacingAll : Placement::AtEnd;
}

// Adds text at the end or puts it in place of the whole text, keeping every
// line end as it was given. The last line, which has no end yet, takes the
// one before it, so that a new line typed there ends the same way.
void insertText(QPlainTextEdit* edit, const QString& text, Placement placement) {
  const bool replace = placement == Placement::ReplacingAll;
  if (!replace && text.isEmpty()) return;
  const Lines lines = splitLines(text);
  withoutUndo(edit, [&](QTextDocument* document) {
    int first = 0;
    if (replace) {
      document->setPlainText(lines.text);
    } else {
      first = document->blockCount() - 1;
      QTextCursor cursor(document);
      cursor.movePosition(QTextCursor::End);
      cursor.insertText(lines.text);
    }
    // A plain replacement starts from blocks that all end in "\n"; blocks
    // added by an insert copy the format of the last one, so check them all.
    if (replace && (lines.onlyNewlines ||
                    std::all_of(lines.ends.begin(), lines.ends.end(),
                                [](const QString& end) { return end == QLatin1String("\n"); }))) {
      return;
    }
    QTextBlock block = document->findBlockByNumber(first);
    if (lines.onlyNewlines) {
      if (!lines.text.contains(QLatin1Char('\n'))) return;
      for (; block.isValid(); block = block.next()) setLineEnd(block, QStringLiteral("\n"));
      return;
    }
    for (const QString& end : lines.ends) {
      setLineEnd(block, end);
      block = block.next();
    }
    if (!lines.ends.empty()) setLineEnd(block, lines.ends.back());
  });
}

}  // namespace

TextView::TextView(QPlainTextEdit* edit) : edit_(edit) {
  if (edit_ != nullptr) UndoReporter::of(edit_);
}

void TextView::breakUndoCoalescing() {
  // The document joins an edit to the last undo step only while it counts
  // itself modified; a saved text is not.
  edit_->document()->setModified(false);
}

void TextStorage::setString(const QString& text) {
  Batch::of(edit_).pending.clear();
  insertText(edit_, text, Placement::ReplacingAll);
}

void TextStorage::appendString(const QString& text) {
  Batch& batch = Batch::of(edit_);
  if (batch.depth > 0) {
    batch.pending += text;
    return;
  }
  insertText(edit_, text, placementInto(edit_));
}

void TextStorage::beginEditing() { ++Batch::of(edit_).depth; }

void TextStorage::endEditing() {
  Batch& batch = Batch::of(edit_);
  if (batch.depth == 0) return;
  if (--batch.depth > 0) return;
  const QString pending = std::move(batch.pending);
  batch.pending.clear();
  insertText(edit_, pending, placementInto(edit_));
}

void TextStorage::setFont(const Font& font) {
  // Each setting lays out the whole text again, even to the font it already has.
  if (edit_->font() == font.qfont() && edit_->document()->defaultFont() == font.qfont()) return;
  edit_->setFont(font.qfont());
  edit_->document()->setDefaultFont(font.qfont());
}

QString TextStorage::string() const {
  // Each block with the line end it was given: toPlainText would turn no-break
  // spaces into spaces and every line end into "\n". The raw text, taken at
  // once, separates the blocks with the paragraph separator, which no block
  // holds. While no format of the document keeps another line end, every
  // separator is a "\n"; otherwise blocks of one format share their line
  // end, looked up once.
  const QTextDocument* document = edit_->document();
  QString raw = document->toRawText();
  if (!keepsOtherLineEnds(document)) {
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    raw.append(Batch::of(edit_).pending);
    return raw;
  }
  QString text;
  text.reserve(raw.size());
  QTextBlock block = document->begin();
  int format = -1;
  QString end;
  qsizetype start = 0;
  for (qsizetype separator; (separator = raw.indexOf(QChar::ParagraphSeparator, start)) >= 0;
       start = separator + 1) {
    if (block.blockFormatIndex() != format) {
      format = block.blockFormatIndex();
      end = lineEnd(block);
    }
    text.append(QStringView(raw).sliced(start, separator - start)).append(end);
    block = block.next();
  }
  text.append(QStringView(raw).sliced(start));
  text.append(Batch::of(edit_).pending);
  return text;
}

QByteArray TextStorage::utf8() const {
  // The raw text encoded at once, its paragraph separators then turned into
  // line ends in the bytes, in place: a pass over half the bytes of a pass
  // over the string, and no string copied for it. Every E2 80 A9 in the
  // bytes is a separator, since no block holds that character. Other line
  // ends, and text waiting in a batch (which may hold that character), take
  // the string's way.
  const QTextDocument* document = edit_->document();
  if (!Batch::of(edit_).pending.isEmpty() || keepsOtherLineEnds(document)) return string().toUtf8();
  QByteArray bytes = document->toRawText().toUtf8();
  constexpr char separator[] = "\xe2\x80\xa9";
  char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  const char* read = begin;
  char* written = begin;
  for (;;) {
    const auto* found = static_cast<const char*>(
        std::memchr(read, separator[0], static_cast<std::size_t>(end - read)));
    const char* until = found == nullptr ? end : found;
    if (written != read) std::memmove(written, read, static_cast<std::size_t>(until - read));
    written += until - read;
    read = until;
    if (found == nullptr) break;
    if (end - found >= 3 && found[1] == separator[1] && found[2] == separator[2]) {
      *written++ = '\n';
      read += 3;
    } else {
      *written++ = *read++;
    }
  }
  bytes.truncate(written - begin);
  return bytes;
}

std::pair<int, int> TextView::cursorLineAndColumn() const {
  const QTextCursor cursor = edit_->textCursor();
  return {cursor.blockNumber() + 1, cursor.positionInBlock() + 1};
}

void TextView::whenTextChanges(std::function<void()> handler) {
  QObject::connect(edit_, &QPlainTextEdit::textChanged, edit_, std::move(handler));
}

void TextView::setCursorMovedAction(std::function<void()> action) {
  QObject::connect(edit_, &QPlainTextEdit::cursorPositionChanged, edit_, std::move(action));
}

QTextDocument* TextView::document() const { return edit_->document(); }

}  // namespace tambrel::platform
