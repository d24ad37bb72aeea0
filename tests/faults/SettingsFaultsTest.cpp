// Whole runs of the program over a settings file that is damaged, of the
// wrong kinds, unreadable, or that cannot be written as the program ends:
// the program starts as with an empty store, keeps what it could not read
// beside the new file, tells the user once when it cannot write, and ends
// all the same; the next run finds what the last one left.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "ChildRun.hpp"
#include "Files.hpp"
#include "ProgramRuns.hpp"
#include "TestFiles.hpp"
#include "app/TambrelCtrl.hpp"
#include "platform/Application.hpp"
#include "platform/ModalSeam.hpp"
#include "platform/Nib.hpp"
#include "platform/NotificationCenter.hpp"
#include "platform/RecentFiles.hpp"
#include "platform/UserDefaults.hpp"

using namespace tambrel;
using platform::ModalKind;
using platform::ModalSeam;
using platform::UserDefaults;
using testing::ChildConditions;

namespace {

// What the settings file holds before the run, and what else is in its way.
enum class Fault { None, ReadOnlyFolder, ReadOnlyFile, DiskFillsUp };

const QByteArray kStoredRecord =
    R"({"PrefConfigName": "mine", "PrefFileName": "/home/me/make.sh", "PrefPCMDir": "",)"
    R"( "PrefUseSHFlag": 1, "PrefAbsFlag": 1})";

}  // namespace

Q_DECLARE_METATYPE(Fault)

class SettingsFaultsTest : public QObject {
  Q_OBJECT

  QTemporaryDir songs_;
  QString song_;
  const QString settingsPath_ = UserDefaults::settingsFilePath();
  const QString settingsFolder_ = QFileInfo(settingsPath_).absolutePath();
  testing::ProgramRuns runs_;
  TambrelCtrl* ctrl_ = nullptr;

  // A new run, as the process starts it: the store read afresh, a new interface.
  void start() { ctrl_ = runs_.start(); }

  void stop() {
    runs_.stop();
    ctrl_ = nullptr;
  }

  QStringList userConfigNames() const {
    QStringList names;
    for (const ConfigDict& record : *ctrl_->configs) names << record.configName();
    return names;
  }

 private slots:
  void initTestCase() {
    ModalSeam::scriptAnswers();
    QVERIFY(songs_.isValid());
    QVERIFY(faults::setMode(songs_.path(), 0755));
    song_ = songs_.filePath(QStringLiteral("theme.mml"));
    faults::makeFile(song_, "A t150 o4 l8 c d e f g a b > c\n", 0644);
  }

  void cleanup() {
    stop();
    QVERIFY(ModalSeam::allAnswered());
  }

  void aRunOverAFaultySettingsFileLosesNothing_data() {
    QTest::addColumn<QByteArray>("stored");  // the file's bytes; "<none>" for no file
    QTest::addColumn<int>("mode");           // its permission bits
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("source");       // the source path the run starts with
    QTest::addColumn<QStringList>("configs");  // the user configurations it starts with
    QTest::addColumn<QString>("reason");       // of the alert at the end; empty: no alert
    QTest::addColumn<bool>("keptAside");       // the old file is kept as settings.json.bad

    const QByteArray whole = R"({"mainFilename": "/gone.mml", "prefConfigs": [)" + kStoredRecord +
                             R"(], "reloadFlag": 1})";
    const QStringList none;
    const QStringList mine{QStringLiteral("mine")};
    QTest::newRow("no settings file")
        << QByteArray("<none>") << 0644 << Fault::None << "" << none << "" << false;
    QTest::newRow("an empty file")
        << QByteArray() << 0644 << Fault::None << "" << none << "" << true;
    QTest::newRow("truncated") << whole.left(whole.size() / 2) << 0644 << Fault::None << "" << none
                               << "" << true;
    QTest::newRow("not JSON") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << 0644
                              << Fault::None << "" << none << "" << true;
    QTest::newRow("JSON but not an object")
        << QByteArray("[" + kStoredRecord + "]") << 0644 << Fault::None << "" << none << "" << true;
    QTest::newRow("values of the wrong kinds")
        << QByteArray(R"({"mainFilename": 7, "reloadFlag": "1", "prefConfigs": {"a": 1}})") << 0644
        << Fault::None << "" << none << "" << false;
    QTest::newRow("records of the wrong kinds among good ones")
        << QByteArray(R"({"prefConfigs": [3, "x", null, [], )" + kStoredRecord + "]}") << 0644
        << Fault::None << "" << mine << "" << false;
    QTest::newRow("unreadable") << whole << 0000 << Fault::None << "" << none << "" << true;
    QTest::newRow("unwritable at shut-down: its folder may not be written")
        << whole << 0644 << Fault::ReadOnlyFolder << "/gone.mml" << mine << "Permission denied"
        << false;
    QTest::newRow("unwritable at shut-down: the file may not be written")
        << whole << 0444 << Fault::ReadOnlyFile << "/gone.mml" << mine
        << "Existing file %1 is not writable" << false;
    QTest::newRow("unwritable at shut-down: the disk fills up during the write")
        << whole << 0644 << Fault::DiskFillsUp << "/gone.mml" << mine << "File too large" << false;
  }

  void aRunOverAFaultySettingsFileLosesNothing() {
    QFETCH(QByteArray, stored);
    QFETCH(int, mode);
    QFETCH(Fault, fault);
    QFETCH(QString, source);
    QFETCH(QStringList, configs);
    QFETCH(QString, reason);
    QFETCH(bool, keptAside);

    QDir(settingsFolder_).removeRecursively();
    faults::makeFolder(settingsFolder_, 0755);
    if (stored != "<none>") {
      faults::makeFile(settingsPath_, stored, static_cast<mode_t>(mode));
    }
    if (fault == Fault::ReadOnlyFolder) QVERIFY(faults::setMode(settingsFolder_, 0555));
    const QStringList namesBefore = faults::namesIn(settingsFolder_);

    ChildConditions conditions;
    // The new file is larger than this; the old one is not.
    if (fault == Fault::DiskFillsUp) conditions.fileSizeLimit = 64;
    const QString report = testing::reportFromChild(conditions, [&] {
      start();
      const QString startedWith = ctrl_->name_file.value_or(QString());
      const QStringList started = userConfigNames();
      ModalSeam::announce(ModalKind::OpenPanel, 1, song_);
      ctrl_->mainWin.widget()->findChild<QPushButton*>(QStringLiteral("openButton"))->click();
      ModalSeam::clearHistory();
      if (!reason.isEmpty()) ModalSeam::announce(ModalKind::Alert, 1);
      ctrl_->mainWin.widget()->findChild<QAction*>(QStringLiteral("quitCommand"))->trigger();
      QStringList alerts;
      for (const platform::ModalExchange& shown : ModalSeam::history()) {
        alerts << shown.message + QStringLiteral(" / ") + shown.informative;
      }
      return QStringLiteral("started with [%1] configs=[%2] alerts=[%3] ended=%4")
          .arg(startedWith, started.join(QLatin1Char(',')), alerts.join(QLatin1Char('|')))
          .arg(platform::Application::isTerminating() && !ctrl_->configs);
    });

    const QString alert =
        reason.isEmpty()
            ? QString()
            : QStringLiteral("The settings could not be saved. / %1: ").arg(settingsPath_) +
                  QString(reason).replace(QStringLiteral("%1"), settingsPath_);
    QCOMPARE(report, QStringLiteral("started with [%1] configs=[%2] alerts=[%3] ended=1")
                         .arg(source, configs.join(QLatin1Char(',')), alert));
    QVERIFY(faults::setMode(settingsFolder_, 0755));

    const QString aside = settingsPath_ + QStringLiteral(".bad");
    QCOMPARE(testing::readFile(aside), keptAside ? stored : QByteArray("<missing>"));
    if (keptAside) QCOMPARE(faults::modeOf(aside), static_cast<mode_t>(mode));
    if (!reason.isEmpty()) {
      // The old file is whole, and nothing half-written lies beside it; the
      // recent files, kept at Open in a store of their own, may.
      QCOMPARE(testing::readFile(settingsPath_), stored);
      QStringList namesAfter = faults::namesIn(settingsFolder_);
      namesAfter.removeAll(QFileInfo(platform::RecentFiles::storePath()).fileName());
      QCOMPARE(namesAfter, namesBefore);
      return;
    }
    // The next run opens the song the last one had open, with its configurations.
    const QJsonObject written = QJsonDocument::fromJson(testing::readFile(settingsPath_)).object();
    QCOMPARE(written.value(QStringLiteral("mainFilename")).toString(), song_);
    start();
    QCOMPARE(ctrl_->name_file, std::optional(song_));
    QCOMPARE(userConfigNames(), configs);
  }
};

QTEST_MAIN(SettingsFaultsTest)
#include "SettingsFaultsTest.moc"
