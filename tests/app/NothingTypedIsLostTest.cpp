// What a person types is never lost: each case is a sequence of key presses
// and clicks in the order a person makes them, on the program's own interface.
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "ProgramRuns.hpp"
#include "TestFiles.hpp"
#include "app/TambrelCtrl.hpp"
#include "compile/ConfigDict.hpp"
#include "platform/Application.hpp"
#include "platform/ModalSeam.hpp"
#include "platform/Panels.hpp"
#include "platform/UserDefaults.hpp"

using namespace tambrel;
using platform::ModalKind;
using platform::ModalSeam;
using testing::readFile;
using testing::writeFile;

class NothingTypedIsLostTest : public QObject {
  Q_OBJECT

  testing::ProgramRuns runs_;
  TambrelCtrl* ctrl_ = nullptr;
  QTemporaryDir dir_;
  QString song_;
  QString script_;

  QPlainTextEdit* editor() const { return ctrl_->editText.widget(); }
  QString editorText() const { return ctrl_->editText.textStorage().string(); }

  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  }

  // A menu command chosen with the mouse: Quit and Save As have no key on
  // every desktop (none on the offscreen platform).
  void choose(const char* command) { testing::chooseMenuCommand(*ctrl_, command); }

  // Opens song.mml with the Open button, as a person does, and puts the
  // cursor at the end of its first line with a click there.
  void openSong(const QByteArray& content) {
    QVERIFY(QTest::qWaitForWindowActive(ctrl_->mainWin.widget()));
    writeFile(song_, content);
    ModalSeam::announce(ModalKind::OpenPanel, platform::NSOKButton, song_);
    QTest::mouseClick(ctrl_->mainWin.widget()->findChild<QPushButton*>("openButton"),
                      Qt::LeftButton);
    editor()->setFocus();
    QTextCursor endOfFirstLine(editor()->document());
    endOfFirstLine.movePosition(QTextCursor::EndOfLine);
    editor()->setTextCursor(endOfFirstLine);
    ModalSeam::clearHistory();
  }

  // One edit of a kind, where the cursor is.
  void edit(const QString& kind, const QString& text) {
    if (kind == QLatin1String("typing")) QTest::keyClicks(editor(), text);
    if (kind == QLatin1String("pasting")) {
      QGuiApplication::clipboard()->setText(text);
      press(Qt::Key_V, Qt::ControlModifier);
    }
    if (kind == QLatin1String("deleting")) {
      for (qsizetype i = 0; i < text.size(); ++i) press(Qt::Key_Backspace);
    }
  }

  void saveBy(const QString& way) {
    if (way == QLatin1String("Save")) press(Qt::Key_S, Qt::ControlModifier);
    if (way == QLatin1String("Save As")) {
      ModalSeam::announce(ModalKind::SavePanel, platform::NSOKButton, song_);
      choose("saveAsCommand");
    }
    if (way == QLatin1String("Compile")) {
      press(Qt::Key_B, Qt::ControlModifier);
      // Back to the song's window, as a click on its title bar does: the
      // cursor stays where it was.
      ctrl_->mainWin.makeKeyAndOrderFront();
      QVERIFY(QTest::qWaitForWindowActive(ctrl_->mainWin.widget()));
      editor()->setFocus();
    }
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    song_ = dir_.filePath(QStringLiteral("song.mml"));
    script_ = dir_.filePath(QStringLiteral("quiet.sh"));
    writeFile(script_, "#!/bin/sh\n:\n");
    QFile::setPermissions(script_, QFile::permissions(script_) | QFile::ExeOwner);
    // Each run of the test begins as a first run of the program.
    QFile::remove(platform::UserDefaults::settingsFilePath());
    ModalSeam::scriptAnswers();
  }

  // Each case is a run of the program of its own, as each ends with Quit.
  void init() {
    ctrl_ = runs_.start();
    QVERIFY(ctrl_);
    // The person's own configuration, chosen in the main selector.
    ctrl_->configs->push_back(
        ConfigDict(QStringLiteral("quiet"), script_, QString(), kFlagOff, kFlagOn));
    ctrl_->createMainPop();
    ctrl_->mainPopup.selectItemAtIndex(ctrl_->mainPopup.numberOfItems() - 1);
  }

  void cleanup() {
    QVERIFY(ModalSeam::allAnswered());
    runs_.stop();
  }

  // Typing merged into the undo step that was open at the save, so it was
  // never counted and Quit threw it away without asking.
  void whatFollowsASaveIsAskedAboutAtQuit_data() {
    QTest::addColumn<QString>("save");
    QTest::addColumn<QString>("kind");
    for (const char* save : {"Save", "Save As", "Compile"}) {
      for (const char* kind : {"typing", "pasting", "deleting"}) {
        QTest::addRow("%s, then %s", save, kind) << QString(save) << QString(kind);
      }
    }
  }

  void whatFollowsASaveIsAskedAboutAtQuit() {
    QFETCH(QString, save);
    QFETCH(QString, kind);
    openSong("A o4 c d e\nB o3 c\n");
    edit(kind, QStringLiteral("f"));
    saveBy(save);
    QCOMPARE(ctrl_->save_cnt, 0);
    edit(kind, QStringLiteral(" g a b"));
    const QString typed = editorText();
    QVERIFY(ctrl_->save_cnt > 0);
    QVERIFY(ctrl_->mainWin.isDocumentEdited());

    ModalSeam::clearHistory();
    ModalSeam::announce(ModalKind::Alert, platform::NSAlertDefaultReturn);
    choose("quitCommand");
    QCOMPARE(int(ModalSeam::history().size()), 1);
    QCOMPARE(ModalSeam::history().front().message,
             QStringLiteral("Do you want to close without save?"));
    QCOMPARE(readFile(song_), typed.toUtf8());
  }

  void whatFollowsASaveIsAskedAboutBeforeItIsDropped_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("New") << "newCommand";
    QTest::newRow("Open") << "openCommand";
    QTest::newRow("Revert") << "revertCommand";
  }

  void whatFollowsASaveIsAskedAboutBeforeItIsDropped() {
    QFETCH(QString, command);
    openSong("A o4 c d e\n");
    edit(QStringLiteral("typing"), QStringLiteral("f"));
    saveBy(QStringLiteral("Save"));
    edit(QStringLiteral("typing"), QStringLiteral(" g a b"));
    const QString typed = editorText();

    ModalSeam::announce(ModalKind::Alert, platform::NSAlertOtherReturn);
    choose(qPrintable(command));
    QCOMPARE(int(ModalSeam::history().size()), 1);
    QCOMPARE(ModalSeam::history().front().otherButton, QStringLiteral("Cancel"));
    QCOMPARE(editorText(), typed);
    QVERIFY(ctrl_->save_cnt > 0);
  }

  // The stored bare name named another file once the next run started in
  // another folder.
  void aSongSavedBeforeAnyFileWasChosenOpensOnTheNextStart() {
    runs_.stop();
    QFile::remove(platform::UserDefaults::settingsFilePath());
    const QString startedIn = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_.path()));
    QFile::remove(dir_.filePath(QStringLiteral("newsong.mml")));
    ctrl_ = runs_.start();
    QVERIFY(!ctrl_->name_file);
    QVERIFY(QTest::qWaitForWindowActive(ctrl_->mainWin.widget()));
    editor()->setFocus();
    QTest::keyClicks(editor(), QStringLiteral("A c d e"));
    press(Qt::Key_S, Qt::ControlModifier);
    choose("quitCommand");
    QVERIFY(QDir::setCurrent(startedIn));

    ctrl_ = runs_.start();
    QCOMPARE(ctrl_->name_file, std::optional(dir_.filePath(QStringLiteral("newsong.mml"))));
    QCOMPARE(editorText(), QStringLiteral("A c d e"));
  }

  // Compile with no file chosen did nothing, and said nothing either.
  void compilingBeforeTheFirstSaveSaysWhatToDo() {
    runs_.stop();
    QFile::remove(platform::UserDefaults::settingsFilePath());
    ctrl_ = runs_.start();
    QVERIFY(QTest::qWaitForWindowActive(ctrl_->mainWin.widget()));
    editor()->setFocus();
    QTest::keyClicks(editor(), QStringLiteral("A c"));
    press(Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(ctrl_->mainWin.statusMessage(),
             QStringLiteral("Save the song first: Compile runs on the saved file"));
    QVERIFY(!ctrl_->resultWin.isVisible());
    QCOMPARE(editorText(), QStringLiteral("A c"));
  }

  // The compile went on with the old file and reported on a song that was
  // not the one on screen.
  void aCompileWhoseSaveFailedRunsNothing() {
    const QString folder = dir_.filePath(QStringLiteral("gone"));
    QVERIFY(QDir().mkpath(folder));
    const QString song = folder + QStringLiteral("/song.mml");
    const QString marker = dir_.filePath(QStringLiteral("ran"));
    writeFile(song, "A c\n");
    writeFile(script_, "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
    ctrl_->dispFilename(song);
    QVERIFY(QTest::qWaitForWindowActive(ctrl_->mainWin.widget()));
    editor()->setFocus();
    QTest::keyClicks(editor(), QStringLiteral("d e "));
    QVERIFY(QDir(folder).removeRecursively());

    ModalSeam::announce(ModalKind::Alert, platform::NSAlertDefaultReturn);
    press(Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(ModalSeam::history().back().message,
             QStringLiteral("Could not save \"song.mml\": No such file or directory"));
    QVERIFY(!ctrl_->resultWin.isVisible());
    QVERIFY(!QFile::exists(marker));
    QVERIFY(ctrl_->save_cnt > 0);
    writeFile(script_, "#!/bin/sh\n:\n");
  }

  // New loaded ~/newsong.mml, emptied the editor, and the first save wrote
  // over the file without a word.
  void theFirstSaveAfterNewAsksBeforeReplacingAFileThatIsThere_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QByteArray>("home");   // ~/newsong.mml afterwards
    QTest::addColumn<QByteArray>("other");  // other.mml afterwards
    QTest::newRow("Replace") << platform::NSAlertDefaultReturn << QByteArray("A c") << QByteArray();
    QTest::newRow("Save As…") << platform::NSAlertAlternateReturn << QByteArray("precious\n")
                              << QByteArray("A c");
    QTest::newRow("Cancel") << platform::NSAlertOtherReturn << QByteArray("precious\n")
                            << QByteArray();
  }

  void theFirstSaveAfterNewAsksBeforeReplacingAFileThatIsThere() {
    QFETCH(int, answer);
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, other);
    const QString homeSong = QDir::home().filePath(QStringLiteral("newsong.mml"));
    const QString otherSong = dir_.filePath(QStringLiteral("other.mml"));
    writeFile(homeSong, "precious\n");
    QFile::remove(otherSong);
    QVERIFY(QTest::qWaitForWindowActive(ctrl_->mainWin.widget()));
    choose("newCommand");
    editor()->setFocus();
    QTest::keyClicks(editor(), QStringLiteral("A c"));

    ModalSeam::clearHistory();
    ModalSeam::announce(ModalKind::Alert, answer);
    if (answer == platform::NSAlertAlternateReturn) {
      ModalSeam::announce(ModalKind::SavePanel, platform::NSOKButton, otherSong);
    }
    press(Qt::Key_S, Qt::ControlModifier);
    const platform::ModalExchange& asked = ModalSeam::history().front();
    QCOMPARE(asked.message, QStringLiteral("\"newsong.mml\" already exists. Replace it?"));
    QCOMPARE(asked.defaultButton, QStringLiteral("Replace"));
    QCOMPARE(asked.alternateButton, QStringLiteral("Save As…"));
    QCOMPARE(asked.otherButton, QStringLiteral("Cancel"));
    QCOMPARE(readFile(homeSong), home);
    QCOMPARE(readFile(otherSong), other.isEmpty() ? QByteArray("<missing>") : other);
    QCOMPARE(editorText(), QStringLiteral("A c"));
    QCOMPARE(ctrl_->save_cnt > 0, answer == platform::NSAlertOtherReturn);
    QFile::remove(homeSong);
  }

  // A file that is there but could not be read opened as an empty song (or
  // kept the last song's text under its name), and the next compile wrote
  // that text over it; a FIFO blocked for ever and a device was read until
  // memory ran out.
  void aSongThatCannotBeReadIsNamedAndNotWrittenOver_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder") << "folder"
                              << "Is a directory";
    QTest::newRow("a FIFO") << "fifo"
                            << "Not a regular file";
    QTest::newRow("a device") << "device"
                              << "Not a regular file";
  }

  void aSongThatCannotBeReadIsNamedAndNotWrittenOver() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString unreadable = kind == QLatin1String("device")
                                   ? QStringLiteral("/dev/zero")
                                   : dir_.filePath(QStringLiteral("unreadable.mml"));
    if (kind == QLatin1String("folder")) QVERIFY(QDir().mkpath(unreadable));
    if (kind == QLatin1String("fifo")) QCOMPARE(mkfifo(unreadable.toUtf8().constData(), 0644), 0);
    openSong("A o4 c\n");

    ModalSeam::announce(ModalKind::OpenPanel, platform::NSOKButton, unreadable);
    ModalSeam::announce(ModalKind::Alert, platform::NSAlertDefaultReturn);
    QTest::mouseClick(ctrl_->mainWin.widget()->findChild<QPushButton*>("openButton"),
                      Qt::LeftButton);
    const QString name = unreadable.section(QLatin1Char('/'), -1);
    QCOMPARE(ModalSeam::history().back().message,
             QStringLiteral("Could not open \"%1\": %2").arg(name, reason));
    QCOMPARE(ModalSeam::history().back().informative, unreadable);

    ModalSeam::announce(ModalKind::Alert, platform::NSAlertOtherReturn);
    press(Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(ModalSeam::history().back().message,
             QStringLiteral("\"%1\" already exists. Replace it?").arg(name));
    QFileInfo after(unreadable);
    QVERIFY(kind == QLatin1String("folder") ? after.isDir() : !after.isFile());
    QVERIFY(!ctrl_->resultWin.isVisible());
    if (kind != QLatin1String("device"))
      QVERIFY(QDir(dir_.path()).rmdir(name) || QFile::remove(unreadable));
  }

  // Start-up never showed a window for a stored FIFO, and ended on a device.
  void aStoredSongThatCannotBeReadStillStartsTheProgram_data() {
    QTest::addColumn<QString>("song");
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a device") << "/dev/zero";
  }

  void aStoredSongThatCannotBeReadStillStartsTheProgram() {
    QFETCH(QString, song);
    if (song == QLatin1String("fifo")) {
      song = dir_.filePath(QStringLiteral("stored.fifo"));
      QCOMPARE(mkfifo(song.toUtf8().constData(), 0644), 0);
    }
    runs_.stop();
    platform::UserDefaults store(platform::UserDefaults::settingsFilePath());
    store.setObject(song, QStringLiteral("mainFilename"));
    QVERIFY(store.synchronize().has_value());

    ModalSeam::announce(ModalKind::Alert, platform::NSAlertDefaultReturn);
    ctrl_ = runs_.start();
    QCOMPARE(ModalSeam::history().back().message.left(15), QStringLiteral("Could not open "));
    QVERIFY(QTest::qWaitForWindowExposed(ctrl_->mainWin.widget()));
    QCOMPARE(editorText(), QString());
    QCOMPARE(ctrl_->name_file, std::optional(song));
    if (!song.startsWith(QLatin1String("/dev/"))) QFile::remove(song);
    QFile::remove(platform::UserDefaults::settingsFilePath());
  }

  // "Reload before compile" threw away what was typed since the last save,
  // and Undo could not bring it back.
  void reloadingBeforeACompileAsksBeforeDiscardingTyping_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("ran");
    QTest::newRow("Reload and Discard") << platform::NSAlertDefaultReturn << true;
    QTest::newRow("Cancel") << platform::NSAlertAlternateReturn << false;
  }

  void reloadingBeforeACompileAsksBeforeDiscardingTyping() {
    QFETCH(int, answer);
    QFETCH(bool, ran);
    const QString marker = dir_.filePath(QStringLiteral("ran"));
    QFile::remove(marker);
    writeFile(script_, "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
    ctrl_->prefReloadCheck.setIntValue(1);
    openSong("A o4 c\n");
    QTest::keyClicks(editor(), QStringLiteral(" d e"));
    const QString typed = editorText();

    ModalSeam::announce(ModalKind::Alert, answer);
    press(Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(ModalSeam::history().back().message,
             QStringLiteral("Reload \"song.mml\" and discard your unsaved changes?"));
    QCOMPARE(editorText(), ran ? QStringLiteral("A o4 c\n") : typed);
    QCOMPARE(QFile::exists(marker), ran);
    QCOMPARE(readFile(song_), QByteArray("A o4 c\n"));
    ctrl_->prefReloadCheck.setIntValue(0);
    writeFile(script_, "#!/bin/sh\n:\n");
  }
};

QTEST_MAIN(NothingTypedIsLostTest)
#include "NothingTypedIsLostTest.moc"
