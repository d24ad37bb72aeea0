// Everyday editing on the program's own interface, by the keys a person
// presses: find and replace in the bar under the editor, going to a line,
// commenting lines out and back, the zoom, the recent files and Save As.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include "ProgramInterface.hpp"
#include "TestFiles.hpp"
#include "app/TambrelCtrl.hpp"
#include "platform/ModalSeam.hpp"
#include "platform/Panels.hpp"
#include "platform/Paths.hpp"
#include "platform/RecentFiles.hpp"
#include "platform/UserDefaults.hpp"

using namespace tambrel;
using platform::ModalKind;
using platform::ModalSeam;

// Drives one running program through its own widgets and checks what a person would see. Each test
// writes a song to a temporary folder, opens it with the Open button, sends keys to whichever
// widget holds the focus, then compares the text, cursor, labels or files. Answers for modal
// panels are queued before the action that opens them, and cleanup checks after each test that
// none is left over. The program starts once and serves all the tests, so the find options, recent
// files and zoom carry over from one test to the next unless a test puts them back.
class EditingCommandsTest : public QObject {
  Q_OBJECT

  platform::LoadedInterface interface_;
  // Filled in by initTestCase; the helpers below dereference it unchecked, so none may run before
  // that.
  TambrelCtrl* ctrl_ = nullptr;
  QTemporaryDir dir_;

  QPlainTextEdit* editor() const { return ctrl_->editText.widget(); }
  QMainWindow* mainWindow() const { return qobject_cast<QMainWindow*>(ctrl_->mainWin.widget()); }
  QString text() const { return ctrl_->editText.textStorage().string(); }
  template <typename T>
  T* part(const char* name) const {
    // Searches the whole tree under the main window by object name and type, and gives null when
    // either does not match. Renaming a widget in the interface therefore breaks the tests that
    // ask for it.
    return mainWindow()->findChild<T*>(QString::fromLatin1(name));
  }

  // The key goes to the focused widget, not to a named one, so a test also proves where the focus
  // went. Some widget must hold it at the time of the call.
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  }
  void type(const QString& typed) { QTest::keyClicks(QApplication::focusWidget(), typed); }

  QString selected() const { return editor()->textCursor().selectedText(); }
  int cursorLine() const { return editor()->textCursor().blockNumber() + 1; }

  // Opens the song with the Open button; the cursor at the start, as a load leaves it.
  QString openSong(const QString& name, const QByteArray& content) {
    const QString path = dir_.filePath(name);
    testing::writeFile(path, content);
    // The answer has to be queued before the click, because the open panel asks for it while the
    // click is being handled.
    ModalSeam::announce(ModalKind::OpenPanel, platform::NSOKButton, path);
    QTest::mouseClick(part<QPushButton>("openButton"), Qt::LeftButton);
    // Without this the keys of the test would go to whatever had the focus before.
    editor()->setFocus();
    editor()->moveCursor(QTextCursor::Start);
    return path;
  }

  // Puts the cursor at the start of a line, as a click there would.
  void clickLine(int line) {
    editor()->setTextCursor(QTextCursor(editor()->document()->findBlockByNumber(line - 1)));
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(testing::startProgramForAPerson(interface_, ctrl_));
  }

  // Runs after each test and each data row. An answer still queued means that an expected panel
  // never opened, and it would otherwise be taken by a later test.
  void cleanup() { QVERIFY(ModalSeam::allAnswered()); }

  void findGoesFromMatchToMatchAndRoundTheEnd() {
    openSong(QStringLiteral("find.mml"), "A c4 d4\nB C4 e4\nA c4 g4\n");
    press(Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), part<QLineEdit>("findField"));
    type(QStringLiteral("c4"));
    press(Qt::Key_Return);
    QCOMPARE(cursorLine(), 1);
    QCOMPARE(selected(), QStringLiteral("c4"));
    press(Qt::Key_Return);  // without Match case, C4 is one too
    QCOMPARE(cursorLine(), 2);
    QCOMPARE(selected(), QStringLiteral("C4"));
    press(Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(cursorLine(), 1);
    // Escape hands the keyboard back; F3 and Shift+F3 go on from the editor.
    press(Qt::Key_Escape);
    QVERIFY(!part<QWidget>("findBar")->isVisible());
    QCOMPARE(QApplication::focusWidget(), editor());
    press(Qt::Key_F3);
    press(Qt::Key_F3);
    QCOMPARE(cursorLine(), 3);
    press(Qt::Key_F3);  // round the end to the start
    QCOMPARE(cursorLine(), 1);
    press(Qt::Key_F3, Qt::ShiftModifier);  // and back round the start
    QCOMPARE(cursorLine(), 3);
    QCOMPARE(text(), QStringLiteral("A c4 d4\nB C4 e4\nA c4 g4\n"));
  }

  void matchCaseAndNothingFound() {
    openSong(QStringLiteral("case.mml"), "A c4 d4\nB C4 e4\n");
    press(Qt::Key_F, Qt::ControlModifier);
    type(QStringLiteral("C4"));
    QTest::mouseClick(part<QCheckBox>("matchCaseCheck"), Qt::LeftButton);
    press(Qt::Key_Return);
    press(Qt::Key_Return);
    QCOMPARE(cursorLine(), 2);
    QCOMPARE(selected(), QStringLiteral("C4"));
    press(Qt::Key_F, Qt::ControlModifier);  // the field again, its text selected
    type(QStringLiteral("x9"));
    press(Qt::Key_Return);
    QCOMPARE(part<QLabel>("findStatusLabel")->text(), QStringLiteral("Not found"));
    // A failed search leaves the cursor where the last match put it.
    QCOMPARE(cursorLine(), 2);
    // Unticks the box again, as the next tests search in the same bar.
    QTest::mouseClick(part<QCheckBox>("matchCaseCheck"), Qt::LeftButton);
    press(Qt::Key_Escape);
  }

  void replaceOneThenAllAsOneStepToUndo() {
    openSong(QStringLiteral("replace.mml"), "A c4 d4 c4\nB c4\n");
    press(Qt::Key_H, Qt::ControlModifier);
    type(QStringLiteral("c4"));
    QTest::mouseClick(part<QLineEdit>("replaceField"), Qt::LeftButton);
    type(QStringLiteral("e8"));
    press(Qt::Key_Return);  // selects the first match
    press(Qt::Key_Return);  // replaces it and selects the next
    QCOMPARE(text(), QStringLiteral("A e8 d4 c4\nB c4\n"));
    QTest::mouseClick(part<QPushButton>("replaceAllButton"), Qt::LeftButton);
    QCOMPARE(text(), QStringLiteral("A e8 d4 e8\nB e8\n"));
    QCOMPARE(part<QLabel>("findStatusLabel")->text(), QStringLiteral("2 replaced"));
    QVERIFY(ctrl_->save_cnt > 0);
    QVERIFY(ctrl_->mainWin.isDocumentEdited());
    // Gives the focus back to the editor, so that Ctrl+Z undoes in the song and not in the bar's
    // field.
    press(Qt::Key_Escape);
    press(Qt::Key_Z, Qt::ControlModifier);
    // A single undo brings back both matches of Replace All; the next one takes back the single
    // replacement before it.
    QCOMPARE(text(), QStringLiteral("A e8 d4 c4\nB c4\n"));
    press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(text(), QStringLiteral("A c4 d4 c4\nB c4\n"));
    // Undoing every change returns the count to 0, the state of a song just opened.
    QCOMPARE(ctrl_->save_cnt, 0);
  }

  void goToLine_data() {
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("line");
    QTest::newRow("Ctrl+L to a line") << Qt::Key_L << QStringLiteral("3") << 3;
    QTest::newRow("Ctrl+G to a line") << Qt::Key_G << QStringLiteral("2") << 2;
    QTest::newRow("past the end to the last") << Qt::Key_L << QStringLiteral("99") << 4;
  }

  void goToLine() {
    QFETCH(Qt::Key, key);
    QFETCH(QString, typed);
    QFETCH(int, line);
    openSong(QStringLiteral("lines.mml"), "A c\nA d\nA e\nA f");
    press(key, Qt::ControlModifier);
    // The field starts with the cursor's own line, which is 1 after openSong.
    QCOMPARE(part<QLineEdit>("goToLineField")->text(), QStringLiteral("1"));
    type(typed);  // replaces the line shown, which is selected
    press(Qt::Key_Return);
    QCOMPARE(cursorLine(), line);
    QCOMPARE(editor()->textCursor().positionInBlock(), 0);
    QCOMPARE(QApplication::focusWidget(), editor());
    QVERIFY(!part<QWidget>("goToLineBar")->isVisible());
  }

  void commentLinesOutAndBack() {
    openSong(QStringLiteral("comment.mml"), "A c d\n\n  B e f\nC g\n");
    press(Qt::Key_Slash, Qt::ControlModifier);
    QCOMPARE(text(), QStringLiteral("; A c d\n\n  B e f\nC g\n"));
    // Lines 1 to 3 by Shift+Down: one is commented, so all are.
    press(Qt::Key_Down, Qt::ShiftModifier);
    press(Qt::Key_Down, Qt::ShiftModifier);
    press(Qt::Key_End, Qt::ShiftModifier);
    press(Qt::Key_Slash, Qt::ControlModifier);
    QCOMPARE(text(), QStringLiteral("; ; A c d\n\n;   B e f\nC g\n"));
    press(Qt::Key_Slash, Qt::ControlModifier);
    QCOMPARE(text(), QStringLiteral("; A c d\n\n  B e f\nC g\n"));
    press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(text(), QStringLiteral("; ; A c d\n\n;   B e f\nC g\n"));
    press(Qt::Key_Z, Qt::ControlModifier);
    // Three toggles are three undo steps: the first undo was checked above, and these two take
    // back the second and first toggles.
    press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(text(), QStringLiteral("A c d\n\n  B e f\nC g\n"));
  }

  void zoomFollowedByTheLineNumbers() {
    openSong(QStringLiteral("zoom.mml"), "A c\n");
    const double unzoomed = editor()->font().pointSizeF();
    press(Qt::Key_Plus, Qt::ControlModifier);
    press(Qt::Key_Equal, Qt::ControlModifier);
    // Each key adds one point, and Ctrl+= zooms in just as Ctrl++ does.
    QCOMPARE(editor()->font().pointSizeF(), unzoomed + 2);
    // Takes the first direct child of the editor's parent, whatever its name, so the pick depends
    // on the order of the children there.
    QWidget* gutter =
        editor()->parentWidget()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(gutter);
    QCOMPARE(gutter->font().pointSizeF(), unzoomed + 2);
    press(Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(editor()->font().pointSizeF(), unzoomed + 1);
    press(Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(editor()->font().pointSizeF(), unzoomed);
    QCOMPARE(text(), QStringLiteral("A c\n"));
    // Zooming changes the view only, so it must not count as an unsaved change.
    QCOMPARE(ctrl_->save_cnt, 0);
  }

  void recentFilesOpenAsOpenDoes() {
    const QString first = openSong(QStringLiteral("first.mml"), "A c\n");
    const QString second = openSong(QStringLiteral("second.mml"), "A d\n");
    QMenu* recent = mainWindow()->menuBar()->findChild<QMenu*>(QStringLiteral("recentMenu"));
    QVERIFY(recent);
    // At least two, not exactly two, because songs opened by earlier tests can be in the list as
    // well.
    QVERIFY(recent->actions().size() >= 2);
    QVERIFY(recent->actions()[0]->text().startsWith(QStringLiteral("second.mml")));
    QVERIFY(recent->actions()[1]->text().startsWith(QStringLiteral("first.mml")));

    // An unsaved change: the save prompt asks first, as for Open.
    type(QStringLiteral("e"));
    // Drops the exchanges of the two opens, so that the count below is of the save prompt alone.
    ModalSeam::clearHistory();
    ModalSeam::announce(ModalKind::Alert, platform::NSAlertAlternateReturn);  // close without save
    recent->actions()[1]->trigger();
    QCOMPARE(ModalSeam::history().size(), size_t(1));
    QCOMPARE(ctrl_->name_file.value_or(QString()), first);
    QCOMPARE(text(), QStringLiteral("A c\n"));
    QVERIFY(recent->actions()[0]->text().startsWith(QStringLiteral("first.mml")));

    // A file that is gone leaves the list with a word why.
    QFile::remove(second);
    // Opening first.mml moved it to the top, so entry 1 is now second.mml, whose file was just
    // removed. The open song stays first.mml.
    recent->actions()[1]->trigger();
    QCOMPARE(ctrl_->name_file.value_or(QString()), first);
    QVERIFY(ctrl_->mainWin.statusMessage().contains(QStringLiteral("second.mml")));
    QVERIFY(!recent->actions()[0]->text().startsWith(QStringLiteral("second.mml")));
    for (const QAction* action : recent->actions()) {
      QVERIFY(!action->text().startsWith(QStringLiteral("second.mml")));
    }

    // The list is a store of its own: the settings file has none of it.
    QVERIFY(QFile::exists(platform::RecentFiles::storePath()));
    QCOMPARE(
        platform::stringByDeletingLastPathComponent(platform::RecentFiles::storePath()),
        platform::stringByDeletingLastPathComponent(platform::UserDefaults::settingsFilePath()));
    QVERIFY(!testing::readFile(platform::UserDefaults::settingsFilePath()).contains("recent"));
  }

  void saveAsByItsUsualKeys() {
    openSong(QStringLiteral("saveas.mml"), "A c\n");
    const QString copy = dir_.filePath(QStringLiteral("copy.mml"));
    ModalSeam::announce(ModalKind::SavePanel, platform::NSOKButton, copy);
    press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(testing::readFile(copy), QByteArray("A c\n"));
    QMenu* recent = mainWindow()->menuBar()->findChild<QMenu*>(QStringLiteral("recentMenu"));
    QVERIFY(recent->actions()[0]->text().startsWith(QStringLiteral("copy.mml")));
  }
};

// Makes the main function with a QApplication and runs the private slots in the order they are
// declared. The moc output is included after it because the Q_OBJECT class is defined in this
// source file.
QTEST_MAIN(EditingCommandsTest)
#include "EditingCommandsTest.moc"
