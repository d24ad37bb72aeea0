// Which compiler message lines name a place in the source file, and where in
// the text that place is.
#include <QTest>

#include "mmltext/MessagePlace.hpp"

using tambrel::mmltext::messagePlace;
using tambrel::mmltext::positionOfPlace;

namespace {

const QString song = QStringLiteral("/home/user/music/song.mml");
// Lines start at positions 0, 9 and 17.
const QString text = QStringLiteral("#TITLE x\nA c d e\nB ccc");

}  // namespace

// Each row goes through two steps: messagePlace reads the file, line and column out of a message,
// and positionOfPlace turns them into a position in the text. Either can answer that there is
// none.
class MessagePlaceTest : public QObject {
  Q_OBJECT

 private slots:
  void aMessageLeadsToItsPlaceOrNowhere_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("sourcePath");
    QTest::addColumn<QString>("sourceText");
    QTest::addColumn<int>("position");  // -1: the line is no link to the text
    QTest::newRow("line and column, file by name")
        << "song.mml:2:5: error: unknown command" << song << text << 13;
    QTest::newRow("line and column, file by full path")
        << "/home/user/music/song.mml:3:2: warning: x" << song << text << 18;
    // The dot segment makes the two paths differ as strings, though they name the same file.
    QTest::newRow("full path with a dot segment")
        << "/home/user/music/./song.mml:2:1: error: x" << song << text << 9;
    QTest::newRow("no column: the line's start") << "song.mml:2: error: x" << song << text << 9;
    QTest::newRow("no column and no text after") << "song.mml:3:" << song << text << 17;
    QTest::newRow("the column just past the line's end")
        << "song.mml:1:9: error: x" << song << text << 8;
    QTest::newRow("a column past the line's end")
        << "song.mml:1:10: error: x" << song << text << -1;
    QTest::newRow("a line past the end") << "song.mml:4:1: error: x" << song << text << -1;
    QTest::newRow("line 0") << "song.mml:0:1: error: x" << song << text << -1;
    QTest::newRow("column 0") << "song.mml:1:0: error: x" << song << text << -1;
    QTest::newRow("another file") << "other.mml:2:1: error: x" << song << text << -1;
    QTest::newRow("a file of the same name elsewhere")
        << "/tmp/song.mml:2:1: error: x" << song << text << -1;
    QTest::newRow("the summary line") << "song.nsf: 4096 bytes, A B C, 0:42" << song << text << -1;
    QTest::newRow("the place must end at a colon and a space")
        << "song.mml:2:5:error" << song << text << -1;
    // The number is too large for a 32-bit int and must lead nowhere rather than wrap round to
    // some other line.
    QTest::newRow("a number too large for a line")
        << "song.mml:99999999999: error: x" << song << text << -1;
    QTest::newRow("no source file") << "song.mml:1:1: error: x" << QString() << text << -1;
    QTest::newRow("a bare source name") << "newsong.mml:2:3: error: x"
                                        << "newsong.mml" << text << 11;
    // The note sign is one character but two UTF-16 units, at positions 2 and 3, so the fifth
    // character, c, is at position 5.
    QTest::newRow("columns count characters, not UTF-16 units")
        << "song.mml:1:5: error: x" << song << QStringLiteral("A \U0001F3B5 c") << 5;
    QTest::newRow("CR LF ends a line once")
        << "song.mml:2:2: error: x" << song << QStringLiteral("A c\r\nB d") << 6;
    QTest::newRow("a text document's block separator ends a line")
        << "song.mml:2:1: error: x" << song << QStringLiteral("A c\u2029B d") << 4;
  }

  void aMessageLeadsToItsPlaceOrNowhere() {
    QFETCH(QString, message);
    QFETCH(QString, sourcePath);
    QFETCH(QString, sourceText);
    QFETCH(int, position);
    const auto place = messagePlace(message, sourcePath);
    // A message without a place skips the second step. Both ways of finding nothing end as -1,
    // which no real position can be.
    const auto found = place ? positionOfPlace(*place, sourceText) : std::nullopt;
    QCOMPARE(found.value_or(-1), qsizetype{position});
  }
};

// Only strings are handled, so the test runs without a GUI application or a display.
QTEST_GUILESS_MAIN(MessagePlaceTest)
#include "MessagePlaceTest.moc"
