// The program's end asked for while a script never ends, the ways a person
// asks for it: the quit command's key, and the window manager's close of the
// main window. The compile stops, and the program ends in its own event loop
// as it always does, with the configuration made in the run stored.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeySequence>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <csignal>

#include "ProcessState.hpp"
#include "ProgramRuns.hpp"
#include "TestFiles.hpp"
#include "WhileRunning.hpp"
#include "app/TambrelCtrl.hpp"
#include "platform/JobReaper.hpp"
#include "platform/UserDefaults.hpp"

using namespace tambrel;

namespace {

enum class Ending { QuitKey, WindowManagerClose };

}  // namespace

class CompileQuitTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  QString path(const QString& name) const { return dir_.filePath(name); }

 private slots:
  void initTestCase() { QVERIFY(dir_.isValid()); }

  // Each run is the program's first: nothing stored by the one before.
  void init() { QFile::remove(platform::UserDefaults::settingsFilePath()); }

  void theProgramEndsWhileAScriptNeverEnds_data() {
    QTest::addColumn<Ending>("ending");
    QTest::newRow("the quit command's key") << Ending::QuitKey;
    QTest::newRow("the window manager's close") << Ending::WindowManagerClose;
  }

  void theProgramEndsWhileAScriptNeverEnds() {
    QFETCH(Ending, ending);
    const QString script = path(QStringLiteral("never-ends.sh"));
    const QString pidFile = path(QStringLiteral("never-ends.pid"));
    testing::writeFile(script, "#!/bin/sh\necho $$ > '" + pidFile.toUtf8() +
                                   "'\necho 'first line'\nexec sleep 100000\n");
    QVERIFY(QFile(script).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    testing::ProgramRuns runs;
    TambrelCtrl* ctrl = runs.start();
    ctrl->dispFilename(path(QStringLiteral("song.mml")));
    // Made in this run: only the program's end stores it.
    ctrl->configs->push_back(ConfigDict(QStringLiteral("never ends"), script, QString(), 0, 1));
    ctrl->createMainPop();
    ctrl->mainPopup.selectItemAtIndex(2);
    QWidget* resultWindow = ctrl->resultWin.widget();
    // The key that X11 desktops give the quit command; the offscreen platform gives it none.
    ctrl->mainWin.widget()
        ->findChild<QAction*>(QStringLiteral("quitCommand"))
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));

    testing::WhileRunning person({
        {[&] {
           return ctrl->text.textStorage().string() == QStringLiteral("first line\n") &&
                  QApplication::activeWindow() == resultWindow;
         },
         [&] {
           if (ending == Ending::QuitKey) {
             QTest::keyClick(resultWindow->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
           } else {
             ctrl->mainWin.widget()->windowHandle()->close();
           }
         }},
    });
    QTimer::singleShot(0, [ctrl, &person] {
      ctrl->mainWin.widget()->findChild<QPushButton*>(QStringLiteral("compileButton"))->click();
      // A compile back before the person could act fails the test instead of hanging it.
      if (!person.done()) QCoreApplication::quit();
    });
    QCOMPARE(QApplication::exec(), 0);

    QVERIFY(person.done());
    QCOMPARE(ctrl->resultWin.title(), QStringLiteral("Compile output — stopped"));
    QVERIFY(!ctrl->configs && !ctrl->base_configs);
    QVERIFY(testing::readFile(platform::UserDefaults::settingsFilePath()).contains("never ends"));
    QTRY_COMPARE_WITH_TIMEOUT(platform::JobReaper::pendingCount(), 0, 60000);
    QCOMPARE(testing::childStates(), QStringList());
    // What the script ran last outlives the stopped job's shell: it is this test's to end.
    ::kill(testing::readFile(pidFile).trimmed().toInt(), SIGKILL);
  }
};

QTEST_MAIN(CompileQuitTest)
#include "CompileQuitTest.moc"
