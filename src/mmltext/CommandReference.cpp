/*
 * Reads a Markdown page line by line and turns each row of its command table into one line of
 * text, stored under every spelling marked as code in the row's first cell. Lookups then only
 * search that map.
 */
#include "mmltext/CommandReference.hpp"

#include <QRegularExpression>
#include <QStringList>

namespace tambrel::mmltext {
namespace {

const QString kTableHeading = QStringLiteral("## Commands");

// The cells of a table row, "\|" kept as a bar inside its cell.
QStringList cellsOf(const QString& row) {
  QStringList cells;
  QString cell;
  // Starts past the row's leading bar. A cell is stored at its closing bar, so "| a | b |" gives
  // two cells and text after the last bar is dropped.
  for (qsizetype index = 1; index < row.size(); ++index) {
    if (row[index] == u'\\' && index + 1 < row.size() && row[index + 1] == u'|') {
      cell += u'|';
      ++index;
    } else if (row[index] == u'|') {
      cells << cell.trimmed();
      cell.clear();
    } else {
      cell += row[index];
    }
  }
  return cells;
}

QString withoutCodeMarks(QString text) { return text.remove(u'`'); }

}  // namespace

CommandReference CommandReference::fromMarkdown(const QString& page) {
  CommandReference reference;
  static const QRegularExpression code(QStringLiteral("`([^`]+)`"));
  bool inTable = false;
  for (const QString& line : page.split(u'\n')) {
    // Any other heading of this level ends the table's section; a "### " heading does not match
    // and leaves it as it was.
    if (line.startsWith(QStringLiteral("## "))) inTable = line.trimmed() == kTableHeading;
    if (!inTable || !line.startsWith(u'|')) continue;
    const QStringList cells = cellsOf(line);
    // Drops short rows and the dashed rule. A heading row passes, but without code marks it stores
    // nothing.
    if (cells.size() < 4 || cells[0].startsWith(u'-')) continue;
    QString told = withoutCodeMarks(cells[0]) + QStringLiteral(": ") + withoutCodeMarks(cells[1]);
    if (!cells[2].isEmpty()) told += QStringLiteral("; ") + withoutCodeMarks(cells[2]);
    if (!cells[3].isEmpty()) told += QStringLiteral("; at first ") + withoutCodeMarks(cells[3]);
    for (const QRegularExpressionMatch& spelling : code.globalMatch(cells[0])) {
      // emplace keeps the first row when a spelling comes twice.
      reference.lines_.emplace(spelling.captured(1), told);
    }
  }
  return reference;
}

QString CommandReference::lineFor(QStringView spelling) const {
  const auto found = lines_.find(spelling);
  return found == lines_.end() ? QString() : found->second;
}

}  // namespace tambrel::mmltext
