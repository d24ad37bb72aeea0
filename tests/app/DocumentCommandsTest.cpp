// The modification count and the edited mark through real typing and real
// undos in the editor, and the document commands with the save prompt, on the
// program's own interface.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <memory>

#include "ProgramInterface.hpp"
#include "TestFiles.hpp"
#include "app/TambrelCtrl.hpp"
#include "platform/Application.hpp"
#include "platform/ModalSeam.hpp"
#include "platform/Nib.hpp"
#include "platform/Paths.hpp"

using namespace tambrel;
using platform::ModalKind;
using platform::ModalSeam;

namespace {

using testing::readFile;
using testing::writeFile;

}  // namespace

// Drives one running instance of the program through its real menus, keys, buttons and close
// events, then checks the change count, the edited mark, the editor text and the files on disk.
// The instance and the folder are set up once and shared by the cases, so each case calls
// startLoaded first to undo what the previous one left. Dialog answers are queued with
// ModalSeam::announce before the command that needs them, because the command runs to its end
// inside trigger(). The dialogs shown are then read back from ModalSeam::history(), and cleanup
// checks that no queued answer is left over.
class DocumentCommandsTest : public QObject {
  Q_OBJECT

  platform::LoadedInterface interface_;
  // Filled in by initTestCase and dereferenced without a check everywhere else, so nothing here
  // may run before that setup succeeds.
  TambrelCtrl* ctrl_ = nullptr;
  QTemporaryDir dir_;
  QString song_;
  QString other_;
  // Built from the home directory rather than dir_, so the temporary folder's own cleanup does not
  // cover it; startLoaded removes it explicitly.
  QString home_;

  QPlainTextEdit* editor() const { return ctrl_->editText.widget(); }
  QString editorText() const { return ctrl_->editText.textStorage().string(); }

  // Looks the action up by its object name, searching below the menu bar recursively. An unknown
  // name gives a null pointer, and the callers trigger the result directly, so renaming an action
  // in the interface breaks the cases here.
  QAction* command(const QString& name) const {
    auto* window = qobject_cast<QMainWindow*>(ctrl_->mainWin.widget());
    return window->menuBar()->findChild<QAction*>(name);
  }

  // Puts the cursor at the end so that typed text is appended: "new" typed after loading "old\n"
  // gives "old\nnew", which many expectations below rely on.
  void focusEditorAtEnd() {
    editor()->setFocus();
    editor()->moveCursor(QTextCursor::End);
  }

  // Sends key events instead of setting the text, so the edits reach the undo stack as a person's
  // would. A newline becomes the Return key only when it is the whole argument; that is why the
  // data rows pass "type:\n" as a step of its own.
  void type(const QString& text) {
    focusEditorAtEnd();
    if (text == QLatin1String("\n")) {
      QTest::keyClick(editor(), Qt::Key_Return);
    } else {
      QTest::keyClicks(editor(), text);
    }
  }

  // Takes one undo step by the named route. Any name other than the three tested for falls through
  // to the document's own undo(), so a misspelt route would still undo, but by the wrong path.
  void undoBy(const QString& way) {
    if (way == QLatin1String("menu")) {
      editor()->setFocus();
      command(QStringLiteral("undoCommand"))->trigger();
    } else if (way == QLatin1String("shortcut")) {
      QTest::keyClick(editor(), Qt::Key_Z, Qt::ControlModifier);
    } else if (way == QLatin1String("context menu")) {
      // The caller owns the menu that createStandardContextMenu returns, and the action belongs to
      // that menu, so the menu has to stay alive until the trigger has finished.
      std::unique_ptr<QMenu> menu(editor()->createStandardContextMenu());
      menu->findChild<QAction*>(QStringLiteral("edit-undo"))->trigger();
    } else {
      editor()->document()->undo();
    }
  }

  // Every case starts from song.mml loaded, the window shown and nothing pending.
  void startLoaded(const QByteArray& content = "o4 c\n") {
    // Cases that quit or close leave the terminating flag set and the window hidden. Both are put
    // back here, since all cases share one process.
    platform::Application::resetTerminationForTesting();
    ctrl_->mainWin.makeKeyAndOrderFront();
    // The file has to be on disk before dispFilename reads it below.
    writeFile(song_, content);
    // Files left by an earlier case would spoil the checks that expect readFile to return
    // "<missing>".
    QFile::remove(other_);
    QFile::remove(home_);
    ctrl_->dispFilename(song_);
    // A failed QCOMPARE returns from this helper, not from the test that called it; the failure is
    // still recorded.
    QCOMPARE(ctrl_->save_cnt, 0);
    // Cleared last, so the history a case inspects starts with its own first dialog.
    ModalSeam::clearHistory();
  }

 private slots:
  // Runs once before all the cases. If a check fails here, Qt Test does not run the test
  // functions.
  void initTestCase() {
    QVERIFY(dir_.isValid());
    song_ = dir_.filePath(QStringLiteral("song.mml"));
    other_ = dir_.filePath(QStringLiteral("other.mml"));
    home_ = platform::stringByAppendingPathComponent(platform::NSHomeDirectory(),
                                                     QStringLiteral("newsong.mml"));
    QVERIFY(testing::startProgramForAPerson(interface_, ctrl_));
  }

  // Runs after each data row as well as after each plain case, so a leftover answer is reported
  // against the row that queued it.
  void cleanup() { QVERIFY(ModalSeam::allAnswered()); }

  // Each row is a list of steps with the save_cnt and edited mark expected after the last one. No
  // dialog answers are queued for these rows, so their steps must not lead to a prompt.
  void theCountAndTheMarkFollowTheEdits_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("edited");
    const QStringList typed{"type:abc"};
    QTest::newRow("a load counts nothing") << QStringList{} << 0 << false;
    // Three key presses give a count of 1, because the editor merges consecutive typing into one
    // undo step.
    QTest::newRow("a run of typing is one change") << typed << 1 << true;
    QTest::newRow("a new line is another")
        << QStringList{"type:ab", "type:\n", "type:c"} << 3 << true;
    // Typing and Return bring the count to 2, and two undos take it through 1 to 0, whichever of
    // the four routes is used.
    for (const QString way : {"menu", "shortcut", "context menu", "document"}) {
      QTest::addRow("undo back to 0 clears the mark (%s)", qPrintable(way))
          << QStringList{"type:ab", "type:\n", "undo:" + way, "undo:" + way} << 0 << false;
    }
    QTest::newRow("an undo of one of two keeps the mark")
        << QStringList{"type:a", "type:\n", "undo:shortcut"} << 1 << true;
    QTest::newRow("a redo counts again") << QStringList{"type:a", "undo:menu", "redo"} << 1 << true;
    // Typing makes the count 1, the save sets it to 0 and the undo takes it to -1. The mark is
    // expected to be clear at -1, so it does not simply mean "not zero".
    QTest::newRow("an undo after a save goes below 0")
        << QStringList{"type:a", "save", "undo:menu"} << -1 << false;
    // From -1, neither the typed "b" nor the new line moves the count.
    QTest::newRow("below 0 edits are not counted")
        << QStringList{"type:a", "save", "undo:menu", "type:b", "type:\n"} << -1 << false;
    // Shows that a save sets the count to 0 outright, even from -1.
    QTest::newRow("a save brings it back to 0")
        << QStringList{"type:a", "save", "undo:menu", "type:b", "save"} << 0 << false;
    QTest::newRow("a load brings it back to 0") << QStringList{"type:a", "load"} << 0 << false;
    // The typed "a" is gone from the undo stack after the load; an undo that still worked would
    // change the count.
    QTest::newRow("a load leaves nothing to undo")
        << QStringList{"type:a", "load", "undo:document"} << 0 << false;
    // The undo brings the count back to 0 first, so New runs without asking.
    QTest::newRow("New with nothing to save counts nothing")
        << QStringList{"type:a", "undo:menu", "new"} << 0 << false;
    QTest::newRow("typing after New counts") << QStringList{"new", "type:a"} << 1 << true;
  }

  void theCountAndTheMarkFollowTheEdits() {
    QFETCH(QStringList, steps);
    QFETCH(int, count);
    QFETCH(bool, edited);
    startLoaded();
    for (const QString& step : steps) {
      // Takes everything after the first colon, so "undo:context menu" gives "context menu"; steps
      // without a colon, such as "redo", give an empty argument.
      const QString argument = step.section(QLatin1Char(':'), 1);
      if (step.startsWith(QLatin1String("type:"))) type(argument);
      if (step.startsWith(QLatin1String("undo:"))) undoBy(argument);
      if (step == QLatin1String("redo")) editor()->redo();
      if (step == QLatin1String("save")) command(QStringLiteral("saveCommand"))->trigger();
      if (step == QLatin1String("load")) ctrl_->dispFilename(song_);
      if (step == QLatin1String("new")) command(QStringLiteral("newCommand"))->trigger();
    }
    QCOMPARE(ctrl_->save_cnt, count);
    QCOMPARE(ctrl_->mainWin.isDocumentEdited(), edited);
    // The mark is checked on the Qt window as well as on the program's wrapper, so the two cannot
    // drift apart unnoticed.
    QCOMPARE(ctrl_->mainWin.widget()->isWindowModified(), edited);
  }

  // The answers are 1 for Save, 0 for Close without Save and -1 for Cancel. Each row starts from
  // "old\n" on disk with "new" typed after it, so the count is 1 when the prompt appears.
  void thePromptsThreeAnswers_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("editor");    // the editor's text afterwards
    QTest::addColumn<QByteArray>("saved");  // song.mml afterwards
    QTest::addColumn<bool>("ended");
    QTest::addColumn<int>("count");
    const QString edited = QStringLiteral("old\nnew");
    const QByteArray old = "old\n";
    const QByteArray saved = "old\nnew";
    // Quitting and closing the window must behave alike. Declining the save still ends the program
    // but leaves the count at 1, as nothing was written or reloaded.
    for (const QString operation : {"quit", "close"}) {
      QTest::addRow("%s, Save", qPrintable(operation))
          << operation << 1 << edited << saved << true << 0;
      QTest::addRow("%s, Close without Save", qPrintable(operation))
          << operation << 0 << edited << old << true << 1;
      QTest::addRow("%s, Cancel", qPrintable(operation))
          << operation << -1 << edited << old << false << 1;
    }
    QTest::newRow("New, Save") << "new" << 1 << QString() << saved << false << 0;
    // New empties the editor yet leaves the count at 1 when the save is declined, whereas Open and
    // Revert load a file and so end at 0.
    QTest::newRow("New, Close without Save") << "new" << 0 << QString() << old << false << 1;
    QTest::newRow("New, Cancel") << "new" << -1 << edited << old << false << 1;
    QTest::newRow("Open, Save") << "open" << 1 << "other\n" << saved << false << 0;
    QTest::newRow("Open, Close without Save") << "open" << 0 << "other\n" << old << false << 0;
    QTest::newRow("Open, Cancel") << "open" << -1 << edited << old << false << 1;
    // The save comes before the reload, so Revert reads back "old\nnew" and the text looks
    // unchanged.
    QTest::newRow("Revert, Save") << "revert" << 1 << edited << saved << false << 0;
    QTest::newRow("Revert, Close without Save")
        << "revert" << 0 << QString::fromLatin1(old) << old << false << 0;
    QTest::newRow("Revert, Cancel") << "revert" << -1 << edited << old << false << 1;
  }

  void thePromptsThreeAnswers() {
    QFETCH(QString, operation);
    QFETCH(int, answer);
    QFETCH(QString, editor);
    QFETCH(QByteArray, saved);
    QFETCH(bool, ended);
    QFETCH(int, count);
    startLoaded("old\n");
    type(QStringLiteral("new"));
    // Must follow startLoaded, which deletes this file.
    writeFile(other_, "other\n");

    ModalSeam::announce(ModalKind::Alert, answer);
    // Cancelling the prompt stops Open before its panel, so a panel answer queued for that row
    // would be left unused and fail cleanup.
    if (operation == QLatin1String("open") && answer != -1) {
      ModalSeam::announce(ModalKind::OpenPanel, 1, other_);
    }
    if (operation == QLatin1String("quit")) command(QStringLiteral("quitCommand"))->trigger();
    if (operation == QLatin1String("close")) {
      // As the window manager asks.
      QCloseEvent close;
      // The event goes to the native window handle, not to the widget, so it takes the path a
      // desktop's close request takes. The handle exists because startLoaded has shown the window.
      QCoreApplication::sendEvent(ctrl_->mainWin.widget()->windowHandle(), &close);
    }
    if (operation == QLatin1String("new")) command(QStringLiteral("newCommand"))->trigger();
    if (operation == QLatin1String("open")) {
      QTest::mouseClick(ctrl_->mainWin.widget()->findChild<QPushButton*>("openButton"),
                        Qt::LeftButton);
    }
    if (operation == QLatin1String("revert")) {
      command(QStringLiteral("revertCommand"))->trigger();
    }

    // Asked exactly once, with the prompt's own texts and buttons.
    QCOMPARE(ModalSeam::history().front().kind, ModalKind::Alert);
    const platform::ModalExchange& prompt = ModalSeam::history().front();
    QCOMPARE(prompt.message, QStringLiteral("Do you want to close without save?"));
    QCOMPARE(prompt.informative, QStringLiteral("you might be lost data!!"));
    QCOMPARE(prompt.defaultButton, QStringLiteral("Save"));
    QCOMPARE(prompt.alternateButton, QStringLiteral("Close without Save"));
    QCOMPARE(prompt.otherButton, QStringLiteral("Cancel"));
    // Open shows the prompt and then the panel, making two exchanges; every other combination
    // shows the prompt alone.
    QCOMPARE(int(ModalSeam::history().size()),
             operation == QLatin1String("open") && answer != -1 ? 2 : 1);

    QCOMPARE(editorText(), editor);
    QCOMPARE(readFile(song_), saved);
    QCOMPARE(platform::Application::isTerminating(), ended);
    QCOMPARE(ctrl_->mainWin.isVisible(), !ended);
    QCOMPARE(ctrl_->save_cnt, count);
    QCOMPARE(ctrl_->mainWin.isDocumentEdited(), count != 0);
    // New adopts newsong.mml in the home folder as the current path but must not create the file;
    // readFile returns "<missing>" for it.
    if (operation == QLatin1String("new") && answer != -1) {
      QCOMPARE(ctrl_->name_file, std::optional(home_));
      QCOMPARE(ctrl_->file.stringValue(), QStringLiteral("newsong.mml"));
      QCOMPARE(readFile(home_), QByteArray("<missing>"));
    }
  }

  void endingWithNothingToSaveAsksNothing_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("quit command") << "quit";
    QTest::newRow("closing the window") << "close";
    QTest::newRow("window manager's close") << "window manager";
  }

  // No answer is queued, and the freshly loaded song has a count of 0, so each way of ending must
  // go straight through.
  void endingWithNothingToSaveAsksNothing() {
    QFETCH(QString, way);
    startLoaded();
    if (way == QLatin1String("quit")) command(QStringLiteral("quitCommand"))->trigger();
    if (way == QLatin1String("close")) ctrl_->mainWin.performClose();
    if (way == QLatin1String("window manager")) {
      QCloseEvent close;
      QCoreApplication::sendEvent(ctrl_->mainWin.widget()->windowHandle(), &close);
    }
    QVERIFY(ModalSeam::history().empty());
    QVERIFY(platform::Application::isTerminating());
    QVERIFY(!ctrl_->mainWin.isVisible());
  }

  // Shares the rows above, so a way of ending added there is tested for both the missing prompt
  // and the end of the event loop.
  void endingTheApplicationEndsTheEventLoop_data() { endingWithNothingToSaveAsksNothing_data(); }

  void endingTheApplicationEndsTheEventLoop() {
    QFETCH(QString, way);
    startLoaded();
    // A zero timer fires once exec() below is running, so the program is ended from inside the
    // loop. Capturing by reference works because exec() keeps this function, and with it the row's
    // data, alive until then.
    QTimer::singleShot(0, this, [&] {
      if (way == QLatin1String("quit")) command(QStringLiteral("quitCommand"))->trigger();
      if (way == QLatin1String("close")) ctrl_->mainWin.performClose();
      if (way == QLatin1String("window manager")) {
        QCloseEvent close;
        QCoreApplication::sendEvent(ctrl_->mainWin.widget()->windowHandle(), &close);
      }
    });
    // Only a safety net: a loop that never ended would hang the whole run.
    QTimer safetyNet;
    safetyNet.setSingleShot(true);
    // Exits with 1 so that a timeout fails the comparison with 0 below instead of passing as a
    // normal end.
    connect(&safetyNet, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    safetyNet.start(60000);
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!ctrl_->mainWin.isVisible());
  }

  // Answering Save must not end the program when the file cannot be written: the window, the text,
  // the count of 1 and the edited mark all have to survive.
  void aFailedSaveInThePromptStopsTheOperation() {
    startLoaded("old\n");
    type(QStringLiteral("new"));
    // Redirected after the load, so the song is open as usual but the save's target folder does
    // not exist.
    ctrl_->name_file = dir_.filePath(QStringLiteral("no-such-folder/song.mml"));
    // Two alerts are expected: the first answer picks Save in the prompt, the second dismisses the
    // error message that follows.
    ModalSeam::announce(ModalKind::Alert, 1);
    ModalSeam::announce(ModalKind::Alert, 1);
    command(QStringLiteral("quitCommand"))->trigger();
    QCOMPARE(ModalSeam::history().back().message,
             QStringLiteral("Could not save \"song.mml\": No such file or directory"));
    QVERIFY(!platform::Application::isTerminating());
    QVERIFY(ctrl_->mainWin.isVisible());
    QCOMPARE(editorText(), QStringLiteral("old\nnew"));
    QCOMPARE(ctrl_->save_cnt, 1);
    QVERIFY(ctrl_->mainWin.isDocumentEdited());
  }

  // With a count of 0 neither command may ask, and Revert has to bring back the content
  // startLoaded wrote.
  void revertAndNewWithNothingToSave_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("homeFileExists");
    QTest::addColumn<QString>("editor");
    QTest::newRow("Revert reloads at once") << "revert" << false << "o4 c\n";
    QTest::newRow("New loads nothing and empties the editor") << "new" << false << "";
    QTest::newRow("New empties the editor after loading newsong.mml") << "new" << true << "";
  }

  void revertAndNewWithNothingToSave() {
    QFETCH(QString, operation);
    QFETCH(bool, homeFileExists);
    QFETCH(QString, editor);
    startLoaded();
    // Changes the text behind the counter's back: save_cnt stays 0, so the commands run without a
    // prompt, and the checks can tell whether the text was really replaced.
    ctrl_->editText.textStorage().setString(QStringLiteral("changed without counting"));
    if (homeFileExists) writeFile(home_, "in home\n");
    command(operation == QLatin1String("new") ? QStringLiteral("newCommand")
                                              : QStringLiteral("revertCommand"))
        ->trigger();
    QVERIFY(ModalSeam::history().empty());
    QCOMPARE(editorText(), editor);
    QCOMPARE(ctrl_->save_cnt, 0);
    QVERIFY(!ctrl_->mainWin.isDocumentEdited());
    // Emptying the editor must not empty the existing file in the home folder.
    if (homeFileExists) QCOMPARE(readFile(home_), QByteArray("in home\n"));
  }

  // The prompt's save happens before the panel opens, so cancelling the panel cannot take it back:
  // the file holds the new text and the count is 0, while the current path stays on song.mml.
  void openWithThePanelCancelledKeepsThePromptsSave() {
    startLoaded("old\n");
    type(QStringLiteral("new"));
    ModalSeam::announce(ModalKind::Alert, 1);
    ModalSeam::announce(ModalKind::OpenPanel, 0);
    command(QStringLiteral("openCommand"))->trigger();
    QCOMPARE(readFile(song_), QByteArray("old\nnew"));
    QCOMPARE(ctrl_->name_file, std::optional(song_));
    QCOMPARE(editorText(), QStringLiteral("old\nnew"));
    QCOMPARE(ctrl_->save_cnt, 0);
  }

  // In the panel column, 1 accepts, 0 cancels and -2 means no panel may appear. Result is what
  // saveData returns: 1 after a save, 0 after a cancel.
  void saveAndSaveAs_data() {
    QTest::addColumn<bool>("ask");
    QTest::addColumn<bool>("hasPath");
    QTest::addColumn<int>("panel");  // the save panel's answer
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("nameFile");  // relative to the folder when not bare
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("written");  // the file holding the text, or empty
    QTest::newRow("Save") << false << true << -2 << "" << 1 << "song.mml"
                          << "song.mml"
                          << "song.mml";
    // With no source path the text goes to newsong.mml in the current folder, while the name field
    // keeps the "shown" it had before.
    QTest::newRow("Save with no source path") << false << false << -2 << "" << 1 << "newsong.mml"
                                              << "shown"
                                              << "newsong.mml";
    QTest::newRow("Save As") << true << true << 1 << "other.mml" << 1 << "other.mml"
                             << "other.mml"
                             << "other.mml";
    QTest::newRow("Save As onto the current file")
        << true << true << 1 << "song.mml" << 1 << "song.mml"
        << "song.mml"
        << "song.mml";
    QTest::newRow("Save As cancelled") << true << true << 0 << "" << 0 << "song.mml"
                                       << "song.mml"
                                       << "";
    QTest::newRow("Save As with no source path")
        << true << false << 1 << "other.mml" << 1 << "other.mml"
        << "other.mml"
        << "other.mml";
    // Even when cancelled, the default newsong.mml path has been filled in, though nothing is
    // written.
    QTest::newRow("Save As with no source path, cancelled")
        << true << false << 0 << "" << 0 << "newsong.mml"
        << "shown"
        << "";
  }

  void saveAndSaveAs() {
    QFETCH(bool, ask);
    QFETCH(bool, hasPath);
    QFETCH(int, panel);
    QFETCH(QString, chosen);
    QFETCH(int, result);
    QFETCH(QString, nameFile);
    QFETCH(QString, field);
    QFETCH(QString, written);
    startLoaded("old\n");
    type(QStringLiteral("new"));
    // The current folder belongs to the whole process, so it is remembered here and put back at
    // the end.
    const QString previousFolder = QDir::currentPath();
    // Makes the bare default name resolve inside dir_, where the checks look for it.
    QVERIFY(QDir::setCurrent(dir_.path()));
    // An earlier row may have saved newsong.mml here, and startLoaded removes only the one in the
    // home folder. The name is relative, so this has to come after the folder change.
    QFile::remove(QStringLiteral("newsong.mml"));
    if (!hasPath) {
      ctrl_->name_file.reset();
      ctrl_->file.setStringValue(QStringLiteral("shown"));
    } else {
      ctrl_->file.setStringValue(QStringLiteral("song.mml"));
    }
    if (panel != -2) {
      ModalSeam::announce(ModalKind::SavePanel, panel,
                          chosen.isEmpty() ? QString() : dir_.filePath(chosen));
    }

    QCOMPARE(ctrl_->saveData(ask), result);

    if (panel != -2) {
      const platform::ModalExchange& shown = ModalSeam::history().front();
      // With no source path the panel opens where newsong.mml would be saved.
      QCOMPARE(shown.directory, dir_.path());
      QCOMPARE(shown.proposedName,
               hasPath ? QStringLiteral("song.mml") : QStringLiteral("newsong.mml"));
    }
    // The full path even for the bare default name: a bare name stored at the
    // end of a run named another file in the next run's current folder.
    QCOMPARE(*ctrl_->name_file, dir_.filePath(nameFile));
    QCOMPARE(ctrl_->file.stringValue(), field);
    for (const QString name : {"song.mml", "other.mml", "newsong.mml"}) {
      // The file named in the written column holds the new text; otherwise song.mml keeps "old\n"
      // and the other two must not exist. For Save As to other.mml that means song.mml is still
      // "old\n" and newsong.mml is missing.
      const QByteArray expected = name == written                     ? QByteArray("old\nnew")
                                  : name == QLatin1String("song.mml") ? QByteArray("old\n")
                                                                      : QByteArray("<missing>");
      QCOMPARE(readFile(dir_.filePath(name)), expected);
    }
    QCOMPARE(editorText(), QStringLiteral("old\nnew"));
    // The typed change is still pending after a cancel, leaving the count at 1; a save brings it
    // to 0.
    QCOMPARE(ctrl_->save_cnt, written.isEmpty() ? 1 : 0);
    QCOMPARE(ctrl_->mainWin.isDocumentEdited(), written.isEmpty());
    QVERIFY(QDir::setCurrent(previousFolder));
  }

  // The panels opened wherever the platform liked and listed every file.
  void theOpenAndSavePanelsStartInTheSongsFolderWithSongsListed() {
    startLoaded();
    // Both panels are cancelled, as only what they were opened with matters. Nothing has been
    // edited, so Open shows no prompt and the history holds just the two panels.
    ModalSeam::announce(ModalKind::OpenPanel, 0);
    QTest::mouseClick(ctrl_->mainWin.widget()->findChild<QPushButton*>("openButton"),
                      Qt::LeftButton);
    ModalSeam::announce(ModalKind::SavePanel, 0);
    command(QStringLiteral("saveAsCommand"))->trigger();
    for (const platform::ModalExchange& shown : ModalSeam::history()) {
      QCOMPARE(shown.directory, dir_.path());
      QCOMPARE(shown.fileTypes, QStringList{QStringLiteral("mml")});
    }
    // Guards the loop above, which would pass without checking anything if no panel had opened.
    QCOMPARE(int(ModalSeam::history().size()), 2);
  }

  // Goes through the menu actions, where saveAndSaveAs calls saveData directly, so a lost
  // connection between menu and controller shows up here. After Save As the current path moves to
  // the chosen file.
  void theSaveCommandsAreWired() {
    startLoaded("old\n");
    type(QStringLiteral("new"));
    command(QStringLiteral("saveCommand"))->trigger();
    QCOMPARE(readFile(song_), QByteArray("old\nnew"));
    ModalSeam::announce(ModalKind::SavePanel, 1, other_);
    command(QStringLiteral("saveAsCommand"))->trigger();
    QCOMPARE(readFile(other_), QByteArray("old\nnew"));
    QCOMPARE(ctrl_->name_file, std::optional(other_));
  }
};

// Supplies main() with the application object the widgets need and runs the private slots as
// tests. The .moc include after it is required because the Q_OBJECT class is defined in this
// source file rather than in a header.
QTEST_MAIN(DocumentCommandsTest)
#include "DocumentCommandsTest.moc"
