/*
 * Turns a compiler message into a line and column, and those into an index in the text. The
 * message must name the given source file; the text is then walked from its start, first over
 * lines, then over columns. Either step answers none rather than a nearby place.
 */
#include "mmltext/MessagePlace.hpp"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace tambrel::mmltext {
namespace {

bool isLineBreak(QChar c) { return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator; }

bool namesSourceFile(const QString& file, const QString& sourcePath) {
  if (sourcePath.isEmpty() || file.isEmpty()) return false;
  const QFileInfo source(sourcePath);
  if (file == sourcePath || file == source.fileName()) return true;
  // Only absolute paths are cleaned before comparing, so "/a/../b/s.mml" matches "/b/s.mml".
  return QDir::isAbsolutePath(file) && QDir::cleanPath(file) == source.absoluteFilePath();
}

}  // namespace

std::optional<MessagePlace> messagePlace(QStringView message, const QString& sourcePath) {
  // The file part grows only until a number between colons follows, so the colon in "C:/s.mml:3:5:
  // x" stays inside the name.
  static const QRegularExpression form(QStringLiteral(R"(^(.+?):([0-9]+):(?:([0-9]+):)?(?:\s|$))"));
  const QRegularExpressionMatch match = form.match(message);
  if (!match.hasMatch()) return std::nullopt;
  if (!namesSourceFile(match.captured(1), sourcePath)) return std::nullopt;
  bool lineRead = false;
  MessagePlace place;
  place.line = match.capturedView(2).toInt(&lineRead);
  // Digits alone can still fail here, when the number overflows an int.
  if (!lineRead) return std::nullopt;
  if (match.hasCaptured(3)) {
    bool columnRead = false;
    place.column = match.capturedView(3).toInt(&columnRead);
    if (!columnRead) return std::nullopt;
  }
  return place;
}

std::optional<qsizetype> positionOfPlace(const MessagePlace& place, QStringView text) {
  if (place.line < 1 || place.column < 1) return std::nullopt;
  qsizetype position = 0;
  for (int line = 1; line < place.line; ++line) {
    while (position < text.size() && !isLineBreak(text[position])) ++position;
    if (position == text.size()) return std::nullopt;
    const bool crlf =
        text[position] == u'\r' && position + 1 < text.size() && text[position + 1] == u'\n';
    position += crlf ? 2 : 1;
  }
  // Columns count characters, so a surrogate pair is one column.
  for (int column = 1; column < place.column; ++column) {
    // Tested before each step, so in "ab" column 3 gives position 2 and column 4 gives none.
    if (position == text.size() || isLineBreak(text[position])) return std::nullopt;
    const bool pair = text[position].isHighSurrogate() && position + 1 < text.size() &&
                      text[position + 1].isLowSurrogate();
    position += pair ? 2 : 1;
  }
  return position;
}

}  // namespace tambrel::mmltext
