// Checking as you type, on the program's own interface: a moment after
// typing stops the song's problems are underlined, marked beside their
// lines, told on hover and counted in the status line, whose click goes
// from one to the next; nothing is written and nothing is added to undo.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QToolTip>
#include <algorithm>

#include "ProgramInterface.hpp"
#include "TestFiles.hpp"
#include "app/TambrelCtrl.hpp"
#include "editor/LineNumberGutter.hpp"
#include "editor/ProblemMarks.hpp"
#include "livecheck/LiveCheck.hpp"
#include "platform/ModalSeam.hpp"
#include "platform/Panels.hpp"

using namespace tambrel;
using platform::ModalKind;
using platform::ModalSeam;

namespace {

// Long enough for a check of a small song on a loaded machine.
constexpr int kWaitMilliseconds = 10000;

}  // namespace

class LiveCheckingTest : public QObject {
  Q_OBJECT

  platform::LoadedInterface interface_;
  TambrelCtrl* ctrl_ = nullptr;
  QTemporaryDir dir_;
  QString song_;

  QPlainTextEdit* editor() const { return ctrl_->editText.widget(); }
  QMainWindow* mainWindow() const { return qobject_cast<QMainWindow*>(ctrl_->mainWin.widget()); }
  QPushButton* count() const {
    return mainWindow()->findChild<QPushButton*>(QStringLiteral("problemsButton"));
  }

  // Opens the song and waits for its first check; the cursor at the start.
  void openSong(const QByteArray& content, const QString& counted) {
    testing::writeFile(song_, content);
    // What the last case typed goes: the save prompt is answered so.
    if (ctrl_->save_cnt != 0)
      ModalSeam::announce(ModalKind::Alert, platform::NSAlertAlternateReturn);
    ModalSeam::announce(ModalKind::OpenPanel, platform::NSOKButton, song_);
    const auto before = ctrl_->checked_song;
    QTest::mouseClick(mainWindow()->findChild<QPushButton*>(QStringLiteral("openButton")),
                      Qt::LeftButton);
    editor()->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(ctrl_->checked_song != before, kWaitMilliseconds);
    QCOMPARE(count()->text(), counted);
  }

  // Clicks at the end of a line, as a person puts the cursor there.
  void clickEndOfLine(int line) {
    const QTextBlock block = editor()->document()->findBlockByNumber(line - 1);
    QTextCursor end(block);
    end.movePosition(QTextCursor::EndOfBlock);
    QTest::mouseClick(editor()->viewport(), Qt::LeftButton, {},
                      editor()->cursorRect(end).center() + QPoint(2, 0));
  }

  // Whether the text from position to the end of its word is seen
  // underlined in the colour of errors, as a person sees it on screen.
  bool seenUnderlinedAsAnError(int position) const {
    QTextCursor from(editor()->document());
    from.setPosition(position);
    QTextCursor to = from;
    to.movePosition(QTextCursor::EndOfWord);
    const QRect start = editor()->cursorRect(from);
    const QRect end = editor()->cursorRect(to);
    if (!editor()->viewport()->rect().contains(start)) return false;
    const QImage shown = editor()->viewport()->grab().toImage();
    const qreal scale = shown.devicePixelRatio();
    // The wave runs below the baseline, its thin line smoothed into the
    // background: a red clearly redder than it is green or blue.
    for (int y = start.top(); y <= start.bottom() + 2; ++y) {
      for (int x = start.left(); x < end.left(); ++x) {
        const QColor seen = shown.pixelColor(QPoint(x, y) * scale);
        if (seen.red() - std::max(seen.green(), seen.blue()) > 60) return true;
      }
    }
    return false;
  }

  // Where the song's text shows, from the start.
  int positionOf(const QString& text) const { return editor()->toPlainText().indexOf(text); }

  QList<QTextEdit::ExtraSelection> underlined() const {
    QList<QTextEdit::ExtraSelection> wavy;
    for (const auto& selection : editor()->extraSelections()) {
      if (selection.format.underlineStyle() == QTextCharFormat::WaveUnderline) wavy << selection;
    }
    return wavy;
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    song_ = dir_.filePath(QStringLiteral("song.mml"));
    QVERIFY(testing::startProgramForAPerson(interface_, ctrl_));
  }

  void cleanup() { QVERIFY(ModalSeam::allAnswered()); }

  void aProblemTypedIsMarkedWithoutTouchingTheFileOrTheUndo() {
    openSong("A o4 c d e\nB o3 g\n", QStringLiteral("No problems"));
    QVERIFY(underlined().isEmpty());
    clickEndOfLine(2);
    QTest::keyClicks(editor(), QStringLiteral(" o9 c"));
    const int steps = editor()->document()->availableUndoSteps();
    const int counted = ctrl_->save_cnt;
    QTRY_COMPARE_WITH_TIMEOUT(count()->text(), QStringLiteral("1 error"), kWaitMilliseconds);

    const QList<QTextEdit::ExtraSelection> marks = underlined();
    QCOMPARE(marks.size(), 1);
    QCOMPARE(marks[0].cursor.selectedText(), QStringLiteral("9"));
    QCOMPARE(marks[0].cursor.block().blockNumber(), 1);
    const std::vector<editor::MarkedLine> lines = editor::markedLines(editor());
    QCOMPARE(lines.size(), size_t(1));
    QCOMPARE(lines[0].line, 2);
    QCOMPARE(lines[0].kind, editor::ProblemKind::Error);

    // Marks are looks only: no undo step, no change counted, nothing written.
    QCOMPARE(editor()->document()->availableUndoSteps(), steps);
    QCOMPARE(ctrl_->save_cnt, counted);
    QCOMPARE(editor()->toPlainText(), QStringLiteral("A o4 c d e\nB o3 g o9 c\n"));
    QCOMPARE(testing::readFile(song_), QByteArray("A o4 c d e\nB o3 g\n"));
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files), QStringList{QStringLiteral("song.mml")});

    // Taking it back out clears the marks.
    for (int i = 0; i < 5; ++i) QTest::keyClick(editor(), Qt::Key_Backspace);
    QTRY_COMPARE_WITH_TIMEOUT(count()->text(), QStringLiteral("No problems"), kWaitMilliseconds);
    QVERIFY(underlined().isEmpty());
    QVERIFY(editor::markedLines(editor()).empty());
  }

  void hoverTellsTheMessage() {
    openSong("A o9 c\nB c\n", QStringLiteral("1 error"));
    const QTextCursor problem = underlined().value(0).cursor;
    QVERIFY(!problem.isNull());
    QTextCursor at(editor()->document());
    at.setPosition(problem.selectionStart());
    QTest::mouseMove(editor()->viewport(), editor()->cursorRect(at).center() + QPoint(3, 0));
    QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(),
                              QStringLiteral("error: octave 9 is out of range (0 to 7)"),
                              kWaitMilliseconds);
    // The mark beside its line number tells it too.
    QToolTip::hideText();
    auto* gutter = mainWindow()->findChild<editor::LineNumberGutter*>();
    QVERIFY(gutter);
    const int middle =
        gutter->mapFromGlobal(editor()->viewport()->mapToGlobal(editor()->cursorRect(at).center()))
            .y();
    QTest::mouseMove(gutter, QPoint(gutter->width() / 2, middle));
    QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(),
                              QStringLiteral("error: octave 9 is out of range (0 to 7)"),
                              kWaitMilliseconds);
    // Away from it, on a line with no problem, nothing is told.
    QToolTip::hideText();
    const QTextCursor clean(editor()->document()->findBlockByNumber(1));
    QTest::mouseMove(editor()->viewport(), editor()->cursorRect(clean).center() + QPoint(3, 0));
    QTest::qWait(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay) + 300);
    QVERIFY(QToolTip::text().isEmpty() || !QToolTip::isVisible());
  }

  void aProblemFarBelowIsUnderlinedWhenScrolledToAndMovesWithItsText() {
    QByteArray song;
    for (int line = 1; line < 400; ++line) song += "A l8 o4 c d e f g\n";
    song += "B o3 c o9 c\n";
    openSong(song, QStringLiteral("1 error"));
    QScrollBar* scroll = editor()->verticalScrollBar();
    scroll->setValue(scroll->maximum());
    QVERIFY(seenUnderlinedAsAnError(positionOf(QStringLiteral("9 c"))));
    QVERIFY(!seenUnderlinedAsAnError(positionOf(QStringLiteral("3 c"))));

    // Lines typed at the top push it down; scrolled to again, its
    // underline is under it still, checked again or not yet.
    scroll->setValue(0);
    clickEndOfLine(1);
    for (const QString& line : {QStringLiteral("A c"), QStringLiteral("A d")}) {
      QTest::keyClick(editor(), Qt::Key_Return);
      QTest::keyClicks(editor(), line);
    }
    scroll->setValue(scroll->maximum());
    QCOMPARE(editor()->document()->findBlock(positionOf(QStringLiteral("9 c"))).blockNumber() + 1,
             402);
    QVERIFY(seenUnderlinedAsAnError(positionOf(QStringLiteral("9 c"))));
    QTRY_COMPARE_WITH_TIMEOUT(ctrl_->checked_song->diagnostics.front().location.line, 402,
                              kWaitMilliseconds);
    QVERIFY(seenUnderlinedAsAnError(positionOf(QStringLiteral("9 c"))));
  }

  void aProblemBelowTheScreenIsUnderlinedWhenLinesAboveItAreTakenOut() {
    const int onScreen = editor()->viewport()->height() / editor()->fontMetrics().lineSpacing();
    QVERIFY(onScreen > 12);
    QByteArray song;
    for (int line = 1; line < onScreen + 30; ++line) song += "A l8 o4 c d e f g\n";
    song += "B o9 c\n";
    openSong(song, QStringLiteral("1 error"));
    QVERIFY(!seenUnderlinedAsAnError(positionOf(QStringLiteral("9 c"))));
    // Lines 2 to 41 selected with the keyboard and taken out: the problem's
    // line comes up onto the screen without a scroll.
    clickEndOfLine(1);
    for (int line = 0; line < 40; ++line)
      QTest::keyClick(editor(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(editor(), Qt::Key_Delete);
    QCOMPARE(editor()->verticalScrollBar()->value(), 0);
    QVERIFY(seenUnderlinedAsAnError(positionOf(QStringLiteral("9 c"))));
  }

  void theCountGoesFromProblemToProblem() {
    openSong("A o4 c\nA o9 c\nB c\n#WHAT x\nB v99 c\nA L\n", QStringLiteral("3 errors, 1 warning"));
    QTest::mouseClick(count(), Qt::LeftButton);
    QCOMPARE(editor()->textCursor().blockNumber() + 1, 2);
    QCOMPARE(QApplication::focusWidget(), editor());
    QTest::mouseClick(count(), Qt::LeftButton);
    QCOMPARE(editor()->textCursor().blockNumber() + 1, 4);
    QTest::mouseClick(count(), Qt::LeftButton);
    QTest::mouseClick(count(), Qt::LeftButton);
    QCOMPARE(editor()->textCursor().blockNumber() + 1, 6);
    QTest::mouseClick(count(), Qt::LeftButton);  // past the last, the first again
    QCOMPARE(editor()->textCursor().blockNumber() + 1, 2);
  }

  void theSongsShapeAndTheCursorsTime_data() {
    QTest::addColumn<QByteArray>("song");
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("problems");
    QTest::newRow("one channel, no loop")
        << QByteArray("A t120 l4 c d e f\n") << QStringLiteral("Length 0:02")
        << QStringLiteral("No problems");
    QTest::newRow("channels alike")
        << QByteArray("A t120 l4 c d e f L g a\nB t120 l4 c d e f L g a\n")
        << QStringLiteral("Length 0:02 + loop 0:01") << QStringLiteral("No problems");
    // A channel that ends in a looping song is worth a warning.
    QTest::newRow("channels that differ")
        << QByteArray("A t120 l4 c d e f L g a\nB t120 l2 c d e\n")
        << QStringLiteral("Length 0:02 + loop 0:01 (A 0:02 + loop 0:01, B 0:03)")
        << QStringLiteral("1 warning");
    QTest::newRow("a song with an error has none")
        << QByteArray("A t120 o9 c\n") << QString() << QStringLiteral("1 error");
  }

  void theSongsShapeAndTheCursorsTime() {
    QFETCH(QByteArray, song);
    QFETCH(QString, shape);
    QFETCH(QString, problems);
    openSong(song, problems);
    QLabel* length = mainWindow()->findChild<QLabel*>(QStringLiteral("songShapeLabel"));
    QLabel* time = mainWindow()->findChild<QLabel*>(QStringLiteral("cursorTimeLabel"));
    QCOMPARE(length->text(), shape);
    // A click on the third note, "e", a second into the song.
    const int e = song.indexOf(" e") + 1;
    QTextCursor at(editor()->document());
    at.setPosition(e);
    QTest::mouseClick(editor()->viewport(), Qt::LeftButton, {},
                      editor()->cursorRect(at).center() + QPoint(2, 0));
    QCOMPARE(editor()->textCursor().position(), e);
    QTRY_COMPARE_WITH_TIMEOUT(
        time->text(), shape.isEmpty() ? QString() : QStringLiteral("At 0:01.0"), kWaitMilliseconds);
  }

  void aCheckOfAnOlderTextLeavesNoMarks() {
    openSong("A c\n", QStringLiteral("No problems"));
    clickEndOfLine(1);
    // The pause passes and a check starts; typing goes on before it ends.
    QTest::keyClicks(editor(), QStringLiteral(" o9"));
    QTest::qWait(livecheck::LiveCheck::kPause.count() + 20);
    QTest::keyClick(editor(), Qt::Key_Backspace);
    QTest::keyClick(editor(), Qt::Key_Backspace);
    QTest::keyClick(editor(), Qt::Key_Backspace);
    // Whatever came back in between, what stays is the check of this text.
    QTest::qWait(livecheck::LiveCheck::kPause.count() + 50);
    QTRY_COMPARE_WITH_TIMEOUT(count()->text(), QStringLiteral("No problems"), kWaitMilliseconds);
    QTest::qWait(livecheck::LiveCheck::kPause.count());
    QCOMPARE(count()->text(), QStringLiteral("No problems"));
    QVERIFY(underlined().isEmpty());
  }
};

QTEST_MAIN(LiveCheckingTest)
#include "LiveCheckingTest.moc"
