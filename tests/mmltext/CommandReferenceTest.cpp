// The reference page's line of each command, read from docs/mml.md itself:
// every command of the compiler's table has one.
#include <QFile>
#include <QTest>

#include "mmltext/CommandReference.hpp"
#include "tambrel/mml/command_table.hpp"

using tambrel::mmltext::CommandReference;

class CommandReferenceTest : public QObject {
  Q_OBJECT

  CommandReference reference_;

 private slots:
  // Qt Test runs this once before the other slots and skips them if it fails, so they can count on
  // a filled reference_.
  void initTestCase() {
    QFile page(QStringLiteral(TAMBREL_MML_REFERENCE));
    QVERIFY(page.open(QIODevice::ReadOnly));
    reference_ = CommandReference::fromMarkdown(QString::fromUtf8(page.readAll()));
  }

  void eachCommandOfTheTableHasALine() {
    for (const tambrel::mml::CommandInfo& command : tambrel::mml::commandTable()) {
      // Notes and rests are told of in a section of their own, and the
      // repeat's break inside the repeat's row.
      if (command.kind == tambrel::mml::CommandKind::Note ||
          command.kind == tambrel::mml::CommandKind::Rest ||
          command.kind == tambrel::mml::CommandKind::RepeatBreak) {
        continue;
      }
      // The size is passed along, so the spelling needs no zero at its end.
      const QString spelling = QString::fromUtf8(command.spelling.data(),
                                                 static_cast<qsizetype>(command.spelling.size()));
      // An empty line is the answer for a spelling that the page does not list, so it counts as
      // missing here.
      QVERIFY2(!reference_.lineFor(spelling).isEmpty(), qPrintable(spelling));
    }
  }

  // Fills the table for the slot of the same name without _data, which runs once for each row. A
  // line joins the command's form, its meaning, its range and its starting value, and leaves out
  // what the command lacks, as "&" shows. Either spelling of a shared row leads to the whole row.
  void aLineTellsWhatTheRangeAndTheStart_data() {
    QTest::addColumn<QString>("spelling");
    QTest::addColumn<QString>("line");
    QTest::newRow("a command with a number") << "o"
                                             << "o n: octave; 0 to 7; at first 4";
    QTest::newRow("two on one row") << "<"
                                    << "> <: one octave up, one down; stays in 0 to 7";
    QTest::newRow("an escaped bar") << "]"
                                    << "[ … ]n: repeat n times; a | inside ends the last pass "
                                       "there; 1 to 255, 8 deep; at first 2";
    QTest::newRow("nothing to range") << "&"
                                      << "&: slur into the next note";
    QTest::newRow("not a command") << "x"
                                   << "";
  }

  void aLineTellsWhatTheRangeAndTheStart() {
    QFETCH(QString, spelling);
    QFETCH(QString, line);
    QCOMPARE(reference_.lineFor(spelling), line);
  }
};

// The class is defined in a source file, so the output of moc has to be included after it.
QTEST_MAIN(CommandReferenceTest)
#include "CommandReferenceTest.moc"
