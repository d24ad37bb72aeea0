// The built program itself, run on a virtual X display and closed the way a
// window manager closes a window: it restores and stores its settings, and a
// kill at any moment of its end never leaves a half-written settings.json.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <csignal>
#include <thread>

#include "BundlePaths.hpp"
#include "TestFiles.hpp"
#include "VirtualDisplay.hpp"

namespace {

using tambrel::testing::readFile;
using tambrel::testing::writeFile;

QJsonObject record(int n) {
  return {{"PrefConfigName", QString("config %1").arg(n)},
          {"PrefFileName", QString("/scripts/make%1.sh").arg(n)},
          {"PrefPCMDir", "/samples"},
          {"PrefUseSHFlag", n % 2},
          {"PrefAbsFlag", 1}};
}

}  // namespace

class ProgramRunTest : public QObject {
  Q_OBJECT

  VirtualDisplay display_;
  QTemporaryDir home_;
  QString settingsPath_;
  QString song_;

  QString program() const {
    return qEnvironmentVariable("TAMBREL_TEST_BUNDLE") +
           tambrel::testing::inBundle(tambrel::bundle::kProgram);
  }

  void launch(QProcess& run) {
    // The test's own environment (the sanitizers' options among it), with a
    // home and a display of the test's own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", display_.name());
    environment.insert("HOME", home_.path());
    environment.insert("XDG_CONFIG_HOME", home_.filePath(".config"));
    environment.insert("XDG_RUNTIME_DIR", home_.path());
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(program(), {});
    QVERIFY2(run.waitForStarted(), qPrintable(run.errorString()));
  }

  QByteArray seed(int records) {
    QJsonArray configs;
    for (int i = 0; i < records; ++i) configs.append(record(i));
    const QJsonObject stored{{"mainFilename", song_},
                             {"reloadFlag", 1},
                             {"prefConfigs", configs},
                             {"windowColour", "red"}};
    return QJsonDocument(stored).toJson(QJsonDocument::Compact);
  }

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    QVERIFY2(QFileInfo(program()).isExecutable(), qPrintable(program()));
    settingsPath_ = home_.filePath(".config/Tambrel/settings.json");
    song_ = home_.filePath("song.mml");
    writeFile(song_, "t120 o4 cdefg\n");
    QVERIFY2(display_.start(), "Xvfb does not start");
  }

  void init() { QDir(home_.filePath(".config")).removeRecursively(); }

  void aRunRestoresItsSettingsAndStoresThemAgainAsItEnds() {
    const QByteArray stored = seed(3);
    writeFile(settingsPath_, stored);
    QProcess run;
    launch(run);
    QVERIFY2(display_.closeWindowOf(run.processId()), "the main window does not show");
    QVERIFY(run.waitForFinished());
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);

    // Written again, as the program writes it, with every value it had read.
    const QByteArray written = readFile(settingsPath_);
    QVERIFY(written != stored);
    QCOMPARE(QJsonDocument::fromJson(written).object(), QJsonDocument::fromJson(stored).object());
  }

  void aFirstRunThatOpensNothingWritesNothing() {
    QProcess run;
    launch(run);
    QVERIFY2(display_.closeWindowOf(run.processId()), "the main window does not show");
    QVERIFY(run.waitForFinished());
    QCOMPARE(run.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(QFileInfo(settingsPath_).absolutePath()));
  }

  void aKillWhileItEndsLeavesTheOldFileOrTheNewOne() {
    const QByteArray stored = seed(20000);
    const QJsonObject values = QJsonDocument::fromJson(stored).object();
    // Ends with a kill at a random moment between the close and the exit
    // that a whole end takes, so that kills land before, during and after
    // the write.
    std::chrono::microseconds wholeEnd{0};
    int oldOnes = 0, newOnes = 0;
    for (int round = 0; round < 16; ++round) {
      writeFile(settingsPath_, stored);
      QProcess run;
      launch(run);
      QVERIFY2(display_.closeWindowOf(run.processId()), "the main window does not show");
      const auto closed = std::chrono::steady_clock::now();
      if (round == 0) {
        QVERIFY(run.waitForFinished());
        wholeEnd = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - closed);
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(
            QRandomGenerator::global()->bounded(qint64(wholeEnd.count()) + 1)));
        kill(pid_t(run.processId()), SIGKILL);
        QVERIFY(run.waitForFinished());
      }

      const QByteArray now = readFile(settingsPath_);
      if (now == stored) {
        ++oldOnes;
      } else {
        QCOMPARE(QJsonDocument::fromJson(now).object(), values);
        ++newOnes;
      }
      QCOMPARE(QDir(QFileInfo(settingsPath_).absolutePath()).entryList(QDir::Files),
               QStringList{"settings.json"});
    }
    qInfo("an end takes %lld us; the old file was left %d times, the new one %d times",
          qlonglong(wholeEnd.count()), oldOnes, newOnes);
  }
};

QTEST_GUILESS_MAIN(ProgramRunTest)
#include "ProgramRunTest.moc"
