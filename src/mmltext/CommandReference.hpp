#pragma once

#include <QString>
#include <QStringView>
#include <map>

namespace tambrel::mmltext {

// The line of the dialect's reference page (docs/mml.md) that tells of each
// command: its table of commands, row by row, each row found by the
// spellings written in code in its first cell, as the command table has them.
class CommandReference {
 public:
  CommandReference() = default;
  // Reads the rows of the page's "Commands" table.
  static CommandReference fromMarkdown(const QString& page);

  // "o n: octave; 0 to 7; at first 4"; empty for a spelling the page does not tell of.
  QString lineFor(QStringView spelling) const;

 private:
  std::map<QString, QString, std::less<>> lines_;
};

}  // namespace tambrel::mmltext
