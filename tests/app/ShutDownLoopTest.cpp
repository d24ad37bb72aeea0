// The end of a run inside the real event loop, with the real alert: a
// settings file that cannot be written is shown to the person before the
// loop ends, whichever way the run ends, and a good one is written once.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstring>

#include "ProgramInterface.hpp"
#include "app/TambrelCtrl.hpp"
#include "platform/Application.hpp"
#include "platform/Nib.hpp"
#include "platform/NotificationCenter.hpp"
#include "platform/UserDefaults.hpp"

using namespace tambrel;
using platform::UserDefaults;

namespace {

enum class Ending { QuitCommand, WindowManagerClose };

// Answers every message box that comes up, as a person at the screen would,
// and notes what each one said.
class Person : public QObject {
 public:
  Person() {
    connect(&watch_, &QTimer::timeout, this, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      seen.append(box->text() + "\n" + box->informativeText());
      box->defaultButton()->click();
    });
    watch_.start(0);
  }
  QStringList seen;

 private:
  QTimer watch_;
};

}  // namespace

class ShutDownLoopTest : public QObject {
  Q_OBJECT

  QTemporaryDir songs_;
  const QString settingsPath_ = UserDefaults::settingsFilePath();
  const QString settingsFolder_ = QFileInfo(settingsPath_).absolutePath();

 private slots:
  void initTestCase() { QVERIFY(songs_.isValid()); }

  void theEndWaitsForTheAlert_data() {
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<bool>("writable");
    QTest::newRow("quit command, unwritable") << Ending::QuitCommand << false;
    QTest::newRow("window manager's close, unwritable") << Ending::WindowManagerClose << false;
    QTest::newRow("quit command, writable") << Ending::QuitCommand << true;
    QTest::newRow("window manager's close, writable") << Ending::WindowManagerClose << true;
  }

  void theEndWaitsForTheAlert() {
    QFETCH(Ending, ending);
    QFETCH(bool, writable);
    QFile::remove(settingsFolder_);
    QDir(settingsFolder_).removeRecursively();
    if (!writable) {
      // A plain file where the settings folder belongs.
      QFile blocker(settingsFolder_);
      QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    const QString song = songs_.filePath("song.mml");
    QFile(song).open(QIODevice::WriteOnly);

    platform::Application::resetTerminationForTesting();
    UserDefaults::resetStandardUserDefaultsForTesting();
    platform::LoadedInterface interface = loadMainInterface();
    auto* ctrl = testing::controllerOf(interface);
    platform::Application::setMainWindow(interface.mainWindow);
    ctrl->awakeFromNib();
    ctrl->dispFilename(song);
    interface.mainWindow.makeKeyAndOrderFront();

    Person person;
    QTimer::singleShot(0, [&] {
      if (ending == Ending::QuitCommand) {
        ctrl->mainWin.widget()->findChild<QAction*>("quitCommand")->trigger();
      } else {
        ctrl->mainWin.widget()->windowHandle()->close();
      }
    });
    QCOMPARE(QApplication::exec(), 0);

    QVERIFY(!ctrl->configs && !ctrl->base_configs);
    if (writable) {
      QVERIFY(person.seen.isEmpty());
      QVERIFY(QFileInfo(settingsPath_).isFile());
    } else {
      QCOMPARE(person.seen, QStringList{"The settings could not be saved.\n" + settingsPath_ +
                                        ": " + strerror(ENOTDIR)});
    }
    platform::NotificationCenter::defaultCenter().removeObserver(ctrl);
  }
};

QTEST_MAIN(ShutDownLoopTest)
#include "ShutDownLoopTest.moc"
