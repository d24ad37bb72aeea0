// The built program's command line: help, the version and usage errors
// answered without a display, Qt's own options taken as Qt takes them, and a
// file named there opened in place of the stored one.
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "BundlePaths.hpp"
#include "ProgramInterface.hpp"
#include "TestFiles.hpp"
#include "VirtualDisplay.hpp"
#include "platform/UserDefaults.hpp"

namespace {

using tambrel::testing::readFile;
using tambrel::testing::writeFile;

// What one run left behind. The default, with status -1, stands for a program that did not start
// or did not exit normally, so a comparison with status 0 or 2 fails.
struct Finished {
  int status = -1;
  QByteArray out;
  QByteArray err;
};

}  // namespace

class CommandLineTest : public QObject {
  Q_OBJECT

  VirtualDisplay display_;
  // Home, configuration, runtime and working folder of each run, which keeps the tests away from
  // the person's own settings.
  QTemporaryDir home_;
  QString settingsPath_;
  QString stored_;

  QString program() const {
    return qEnvironmentVariable("TAMBREL_TEST_BUNDLE") +
           tambrel::testing::inBundle(tambrel::bundle::kProgram);
  }

  // The program in the test's home, as its working folder too. With no
  // display named, a program that wanted one would fail.
  Finished run(const QStringList& arguments, const QByteArray& display = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    // Replaces a platform inherited from the test's own environment: with offscreen inherited, a
    // program that opened a window without a display would go unnoticed.
    environment.insert("QT_QPA_PLATFORM", display.isEmpty() ? "xcb" : "offscreen");
    if (!display.isEmpty()) environment.insert("DISPLAY", display);
    environment.insert("HOME", home_.path());
    environment.insert("XDG_CONFIG_HOME", home_.filePath(".config"));
    environment.insert("XDG_RUNTIME_DIR", home_.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(home_.path());
    process.start(program(), arguments);
    if (!process.waitForStarted()) return {};
    // A run with a display opens its window and stays, so the window is closed from here. If that
    // does not succeed the process is killed, which counts as an abnormal exit and gives the
    // default result.
    if (!display.isEmpty() && !display_.closeWindowOf(process.processId())) process.kill();
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit) return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
  }

  // A file that does not parse or lacks the key gives an empty string, so the caller's comparison
  // fails.
  QString storedFilename() const {
    return QJsonDocument::fromJson(readFile(settingsPath_))
        .object()
        .value("mainFilename")
        .toString();
  }

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    QVERIFY2(QFileInfo(program()).isExecutable(), qPrintable(program()));
    settingsPath_ = home_.filePath(".config/Tambrel/settings.json");
    stored_ = home_.filePath("stored.mml");
    writeFile(stored_, "A c d e\n");
  }

  // Qt Test calls this before each test and each data row, so a path stored by one run does not
  // reach the next.
  void init() {
    writeFile(settingsPath_, QJsonDocument(QJsonObject{{"mainFilename", stored_}}).toJson());
  }

  void helpAndVersionNeedNoDisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("--help") << QStringList{"--help"} << QByteArray("Usage: tambrel [OPTION]...");
    QTest::newRow("-h") << QStringList{"-h"} << QByteArray("Usage: tambrel [OPTION]...");
    QTest::newRow("--version") << QStringList{"--version"}
                               << QByteArray("tambrel " TAMBREL_VERSION "\n");
    // To get to --version the program has to take "fusion" as the value of -style and "song.mml"
    // as the file.
    QTest::newRow("after Qt's option and a file")
        << QStringList{"-style", "fusion", "song.mml", "--version"}
        << QByteArray("tambrel " TAMBREL_VERSION "\n");
  }

  void helpAndVersionNeedNoDisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, start);
    const Finished finished = run(arguments);
    QCOMPARE(finished.status, 0);
    QVERIFY2(finished.out.startsWith(start), finished.out.constData());
    QCOMPARE(finished.err, QByteArray());
  }

  void usageErrorsEndWithStatus2_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("an unknown option")
        << QStringList{"--frobnicate"} << QByteArray("tambrel: unknown option '--frobnicate'\n");
    QTest::newRow("an unknown option with one dash")
        << QStringList{"-x", "song.mml"} << QByteArray("tambrel: unknown option '-x'\n");
    QTest::newRow("two files") << QStringList{"a.mml", "b.mml"}
                               << QByteArray("tambrel: one file at a time\n");
    // The option stands last, so no argument is left to be its value.
    QTest::newRow("Qt's option without its value")
        << QStringList{"-platform"} << QByteArray("tambrel: '-platform' needs a value\n");
  }

  void usageErrorsEndWithStatus2() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    const Finished finished = run(arguments);
    QCOMPARE(finished.status, 2);
    QCOMPARE(finished.out, QByteArray());
    QVERIFY2(finished.err.startsWith(message), finished.err.constData());
    QVERIFY(finished.err.contains("tambrel --help"));
    // A usage error must leave the stored settings byte for byte as init wrote them.
    QCOMPARE(readFile(settingsPath_),
             QJsonDocument(QJsonObject{{"mainFilename", stored_}}).toJson());
  }

  // -platform xcb overrides the environment's offscreen: the window shows on
  // the test's display only when Qt took it.
  void aFileNamedThereIsTheOneTheRunKeeps() {
    // The next test uses the display started here, so this one has to come before it. Qt Test runs
    // the slots in the order of their declaration.
    QVERIFY2(display_.start(), "Xvfb does not start");
    writeFile(home_.filePath("song.mml"), "A e f g\n");
    const Finished finished = run({"-platform", "xcb", "song.mml"}, display_.name());
    QCOMPARE(finished.status, 0);
    // The relative name was resolved against the run's working folder and stored as an absolute
    // path.
    QCOMPARE(storedFilename(), home_.filePath("song.mml"));
    QCOMPARE(readFile(home_.filePath("song.mml")), QByteArray("A e f g\n"));
  }

  void aFileThatIsNotThereBecomesTheSourcePath() {
    // After "--" a leading dash no longer marks an option, so "-new.mml" is a file name.
    const Finished finished = run({"-platform", "xcb", "--", "-new.mml"}, display_.name());
    QCOMPARE(finished.status, 0);
    QCOMPARE(storedFilename(), home_.filePath("-new.mml"));
    // The missing file is remembered as the source path, but opening and closing the program does
    // not create it.
    QVERIFY(!QFileInfo::exists(home_.filePath("-new.mml")));
  }

  // In this process, as the program starts: the editor holds the named file.
  void theNamedFileIsOpenedInPlaceOfTheStoredOne() {
    // Set before the reset, so that settings read afterwards come from the test's home, where init
    // named the stored file.
    qputenv("XDG_CONFIG_HOME", home_.filePath(".config").toUtf8());
    tambrel::platform::UserDefaults::resetStandardUserDefaultsForTesting();
    const QString song = home_.filePath("song.mml");
    writeFile(song, "A e f g\n");
    const tambrel::platform::LoadedInterface interface = tambrel::platform::startMainInterface(
        [&song] { return tambrel::loadMainInterfaceOpening(song); });
    tambrel::TambrelCtrl* ctrl = tambrel::testing::controllerOf(interface);
    QCOMPARE(ctrl->name_file, std::optional<QString>(song));
    QCOMPARE(ctrl->editText.textStorage().string(), QString("A e f g\n"));
    // The field shows the last path component alone, while name_file keeps the full path.
    QCOMPARE(ctrl->file.stringValue(), QString("song.mml"));
  }
};

QTEST_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
