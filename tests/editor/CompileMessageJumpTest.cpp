// As a user meets it: a song with an error, Compile with the bundled
// compiler, a click on the error in the compile output, and the editor's
// cursor stands on the offending character.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include "ProgramInterface.hpp"
#include "app/TambrelCtrl.hpp"
#include "platform/Application.hpp"
#include "platform/Nib.hpp"
#include "platform/Paths.hpp"

using namespace tambrel;

// The interface is started once and serves all rows, each of which overwrites the same song.mml in
// folder_.
class CompileMessageJumpTest : public QObject {
  Q_OBJECT

  platform::LoadedInterface interface_;
  TambrelCtrl* ctrl_ = nullptr;
  QTemporaryDir folder_;

  QPlainTextEdit* results() const { return ctrl_->text.widget(); }

 private slots:
  void initTestCase() {
    QVERIFY(folder_.isValid());
    // Set before the interface starts, so that whatever start-up takes from the main bundle comes
    // from the path in the variable.
    platform::Bundle::setMainBundlePathForTesting(qEnvironmentVariable("TAMBREL_TEST_BUNDLE"));
    interface_ = testing::startProgramInterface();
    ctrl_ = testing::controllerOf(interface_);
    QVERIFY(ctrl_);
    QVERIFY(QTest::qWaitForWindowExposed(interface_.mainWindow.widget()));
  }

  // Giving the text expected from the cursor on pins the position without counting columns by
  // hand. In the last row the ? is the 14th character but the 18th byte and the 15th UTF-16 unit,
  // so a column counted in either of those would miss it.
  void aClickOnTheErrorFindsTheCharacter_data() {
    QTest::addColumn<QByteArray>("song");
    QTest::addColumn<QString>("offending");  // the text from the cursor on
    QTest::newRow("an unknown command") << QByteArray("#TITLE Oops\nA t150 c d x e\n") << "x e";
    QTest::newRow("an octave out of range") << QByteArray("A c d e\nB o4 c\nC o9 c\n") << "9 c";
    // Columns count characters: one for the é, one for the note outside the BMP.
    QTest::newRow("after characters outside ASCII on its line")
        << QByteArray("A c /* \xc3\xa9\xf0\x9f\x8e\xb5 */ ? d\n") << "? d";
  }

  void aClickOnTheErrorFindsTheCharacter() {
    QFETCH(QByteArray, song);
    QFETCH(QString, offending);
    const QString path = folder_.filePath(QStringLiteral("song.mml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(song);
    // Closing writes out the buffered text before the compile starts.
    file.close();
    ctrl_->dispFilename(path);
    ctrl_->mainPopup.selectItemAtIndex(0);
    ctrl_->mainWin.widget()->findChild<QPushButton*>(QStringLiteral("compileButton"))->click();
    QVERIFY(QTest::qWaitForWindowActive(ctrl_->resultWin.widget()));

    // The loop ends on an invalid block when no line reports an error; the check after it then
    // prints the whole output.
    QTextBlock error = results()->document()->firstBlock();
    while (error.isValid() && !error.text().contains(QStringLiteral(": error: "))) {
      error = error.next();
    }
    QVERIFY2(error.isValid(), qPrintable(results()->toPlainText()));
    QVERIFY(error.text().startsWith(path + u':'));
    const QString before = ctrl_->editText.textStorage().string();
    const int undoSteps = ctrl_->editText.widget()->document()->availableUndoSteps();
    const std::int32_t count = ctrl_->save_cnt;

    // cursorRect gives viewport coordinates, which the click needs too. The cursor stands before
    // the line's first character, and 4 pixels to the right lands on it.
    const QRect line = results()->cursorRect(QTextCursor(error));
    QTest::mouseClick(results()->viewport(), Qt::LeftButton, {}, line.center() + QPoint(4, 0));

    QVERIFY(QTest::qWaitForWindowActive(ctrl_->mainWin.widget()));
    const QTextCursor cursor = ctrl_->editText.widget()->textCursor();
    // Cursor positions and QString indexes both count UTF-16 units, so the position can index the
    // text directly.
    QCOMPARE(before.mid(cursor.position(), offending.size()), offending);
    QCOMPARE(ctrl_->editText.textStorage().string(), before);
    QCOMPARE(ctrl_->editText.widget()->document()->availableUndoSteps(), undoSteps);
    QCOMPARE(ctrl_->save_cnt, count);
  }
};

QTEST_MAIN(CompileMessageJumpTest)
#include "CompileMessageJumpTest.moc"
