// Compiling with scripts that misbehave: one that never ends its streams
// until it is killed, one that closes them and will not be terminated, ones
// that end at once; a thousand compiles in a row; and source and bundle paths
// holding every character a file name can hold. The program comes back each
// time with what the script wrote, keeps the editor's text, and leaves no
// process, descriptor or memory behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <csignal>
#include <filesystem>

#include "Files.hpp"
#include "ProcessState.hpp"
#include "ProgramInterface.hpp"
#include "TestFiles.hpp"
#include "app/TambrelCtrl.hpp"
#include "platform/Application.hpp"
#include "platform/JobReaper.hpp"
#include "platform/Nib.hpp"
#include "platform/Paths.hpp"
#include "tambrel/common/shell_word.hpp"

using namespace tambrel;

namespace {

const QString kSong = QStringLiteral("#TITLE Fault\nA t150 o4 l8 c d e f g a b > c\n");

// The path as one word for the shell.
QByteArray quoted(const QString& path) {
  return QByteArray::fromStdString(shellWord(path.toStdString()));
}

// Every character a file name can hold: each ASCII byte but NUL and '/',
// newline and DEL included, then letters from beyond ASCII.
QString everyFileNameCharacter() {
  QString name;
  for (char16_t c = 1; c < 0x80; ++c) {
    if (c != u'/') name += QChar(c);
  }
  return name + QStringLiteral("ñ名前😀");
}

}  // namespace

class CompileFaultsTest : public QObject {
  Q_OBJECT

  platform::LoadedInterface interface_;
  TambrelCtrl* ctrl_ = nullptr;
  QTemporaryDir dir_;

  QString path(const QString& name) const { return dir_.filePath(name); }
  QString result() const { return ctrl_->text.textStorage().string(); }
  QString editorText() const { return ctrl_->editText.textStorage().string(); }

  void pressCompile() {
    ctrl_->mainWin.widget()->findChild<QPushButton*>(QStringLiteral("compileButton"))->click();
  }

  // What happens between two clicks of a user: the event loop runs, and the
  // objects that the last compile let go are deleted.
  static void returnToTheEventLoop() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void chooseRecord(const ConfigDict& record) {
    ctrl_->configs->assign({record});
    ctrl_->createMainPop();
    ctrl_->mainPopup.selectItemAtIndex(2);
  }

  // A user configuration that runs this script by its absolute path.
  void chooseScript(const QString& name, const QByteArray& body) {
    const QString script = path(QStringLiteral("scripts/") + name);
    faults::makeFile(script, "#!/bin/sh\n" + body, 0755);
    chooseRecord(ConfigDict(name, script, QString(), 0, 1));
  }

  // The source file, saved by the compile from the editor's text.
  void useSource(const QString& sourcePath) {
    ctrl_->name_file = sourcePath;
    ctrl_->editText.textStorage().setString(kSong);
  }

  // Every job of the program has ended and been reaped, and every descriptor
  // that a compile opened is closed again.
  void requireNothingLeftBehind(const QSet<int>& descriptorsBefore) {
    QTRY_COMPARE_WITH_TIMEOUT(platform::JobReaper::pendingCount(), 0, 60000);
    QCOMPARE(testing::childStates(), QStringList());
    QCOMPARE(testing::jobDescriptors(), descriptorsBefore);
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(QDir().mkpath(path(QStringLiteral("scripts"))));
    interface_ = testing::startProgramInterface();
    ctrl_ = testing::controllerOf(interface_);
    QVERIFY(ctrl_);
  }

  void init() {
    platform::Bundle::setMainBundlePathForTesting(qEnvironmentVariable("TAMBREL_TEST_BUNDLE"));
    ctrl_->prefReloadCheck.setIntValue(0);
    ctrl_->prefPCMdir.setStringValue(QString());
    useSource(path(QStringLiteral("song.mml")));
    platform::JobReaper::sweep();
  }

  void aScriptThatNeverEndsItsStreamsEndsWhenKilled() {
    const QString pidFile = path(QStringLiteral("never-ends.pid"));
    chooseScript(QStringLiteral("never-ends.sh"),
                 "printf 'compiling...\\n'\n"
                 "printf 'still working' >&2\n"
                 "echo $$ > " +
                     quoted(pidFile) +
                     "\n"
                     "exec /bin/sleep 100000\n");
    const QSet<int> descriptors = testing::jobDescriptors();
    {
      // Stands for the user who gives up on the job and kills it.
      const testing::ActOnceWritten killer(pidFile, [](pid_t job) { ::kill(job, SIGKILL); });
      pressCompile();
    }
    // The job's shell says what became of its script.
    QCOMPARE(result(), QStringLiteral("still workingKilled\ncompiling...\n"));
    QCOMPARE(editorText(), kSong);
    QCOMPARE(testing::readFile(*ctrl_->name_file), kSong.toUtf8());
    requireNothingLeftBehind(descriptors);
  }

  // The job's shell keeps its streams open while the script runs, so the
  // compile lasts until the script ends, however it treats its streams and
  // SIGTERM; then nothing of it is left.
  void aScriptThatClosesItsStreamsAndIgnoresTerminationIsWaitedForOnce() {
    const QString pidFile = path(QStringLiteral("closes.pid"));
    const QString release = path(QStringLiteral("closes.fifo"));
    QVERIFY(::mkfifo(QFile::encodeName(release).constData(), 0600) == 0);
    chooseScript(QStringLiteral("closes.sh"),
                 "trap '' TERM\n"
                 "printf done\n"
                 "exec >&- 2>&-\n"
                 "echo $$ > " +
                     quoted(pidFile) +
                     "\n"
                     "read line < " +
                     quoted(release) + "\n");
    const QSet<int> descriptors = testing::jobDescriptors();
    {
      const QByteArray fifo = QFile::encodeName(release);
      const testing::ActOnceWritten releaser(pidFile, [&fifo](pid_t) {
        const int writer = ::open(fifo.constData(), O_WRONLY);
        if (writer >= 0 && ::write(writer, "go\n", 3) == 3) ::close(writer);
      });
      pressCompile();
    }
    QCOMPARE(result(), QStringLiteral("done"));
    requireNothingLeftBehind(descriptors);
  }

  // A script that leaves a process of its own behind, streams closed and
  // SIGTERM ignored (a player started after the compile, say): the compile
  // is over when the script is, and the program goes on at once.
  void aProcessLeftBehindWithItsStreamsClosedHoldsNothingUp() {
    const QString pidFile = path(QStringLiteral("left-behind.pid"));
    const QString release = path(QStringLiteral("left-behind.fifo"));
    QVERIFY(::mkfifo(QFile::encodeName(release).constData(), 0600) == 0);
    chooseScript(QStringLiteral("leaves-one-behind.sh"),
                 "printf done\n"
                 "/bin/sh -c \"trap '' TERM; exec >&- 2>&-; echo \\$\\$ > " +
                     quoted(pidFile) + "; read line < " + quoted(release) + "\" &\n");
    const QSet<int> descriptors = testing::jobDescriptors();

    // The process left behind ends only once the test lets it: if the
    // program waited for it, the compile would never come back.
    pressCompile();
    QCOMPARE(result(), QStringLiteral("done"));
    QTRY_VERIFY_WITH_TIMEOUT(testing::pidWrittenTo(pidFile) > 0, 60000);
    const pid_t leftBehind = testing::pidWrittenTo(pidFile);
    QVERIFY(testing::isRunning(leftBehind));
    requireNothingLeftBehind(descriptors);

    const int writer = ::open(QFile::encodeName(release).constData(), O_WRONLY);
    QVERIFY(writer >= 0);
    QCOMPARE(::write(writer, "go\n", 3), ssize_t{3});
    ::close(writer);
    QTRY_VERIFY_WITH_TIMEOUT(!testing::isRunning(leftBehind), 60000);
  }

  void aScriptThatEndsAtOnceLeavesTheViewAsItWrote_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("useSh");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("shown");
    // %1 stands for the script's path.
    QTest::newRow("exits at once without writing") << QByteArray("exit 0\n") << 0 << 0755 << "";
    QTest::newRow("exits at once with a failure status")
        << QByteArray("exit 77\n") << 0 << 0755 << "";
    QTest::newRow("kills itself at once") << QByteArray("kill -9 $$\n") << 0 << 0755 << "Killed\n";
    QTest::newRow("an empty script run by sh") << QByteArray() << 1 << 0644 << "";
    QTest::newRow("a script that may not be run")
        << QByteArray("echo never\n") << 0 << 0644 << "/bin/sh: 1: %1: Permission denied\n";
  }

  void aScriptThatEndsAtOnceLeavesTheViewAsItWrote() {
    QFETCH(QByteArray, body);
    QFETCH(int, useSh);
    QFETCH(int, mode);
    QFETCH(QString, shown);
    const QString script = path(QStringLiteral("scripts/at-once.sh"));
    faults::makeFile(script, body, static_cast<mode_t>(mode));
    chooseRecord(ConfigDict(QStringLiteral("at once"), script, QString(), useSh, 1));
    const QSet<int> descriptors = testing::jobDescriptors();
    ctrl_->text.textStorage().setString(QStringLiteral("the last compile's text"));

    pressCompile();

    // What there is to show comes from the job's shell, on its standard error.
    QCOMPARE(result(), shown.contains(QStringLiteral("%1")) ? shown.arg(script) : shown);
    QCOMPARE(editorText(), kSong);
    requireNothingLeftBehind(descriptors);
  }

  // Scripts of every kind in turn, a thousand times: each run's text comes
  // through whole, and nothing grows with the number of runs.
  void aThousandCompilesInARowLeaveNothingBehind() {
    const struct {
      QByteArray body;
      QString shown;
    } kinds[] = {
        {"echo 'song.nsf: 4242 bytes, channels ABCD, 1:05'\n",
         "song.nsf: 4242 bytes, channels ABCD, 1:05\n"},
        {"echo 'song.mml:1:1: error: bad' >&2; exit 1\n", "song.mml:1:1: error: bad\n"},
        {"printf '\\377\\376'; printf 'warn' >&2\n",
         QStringLiteral("error : invalid stringwarn\ufffd\ufffd")},
        {"exec >&- 2>&-; exit 0\n", ""},
        {"printf '\\202\\240\\202\\242\\n'\n", QStringLiteral("あい\n")},
    };
    QStringList scripts;
    for (std::size_t kind = 0; kind < std::size(kinds); ++kind) {
      scripts << path(QStringLiteral("scripts/kind-%1.sh").arg(kind));
      faults::makeFile(scripts.last(), "#!/bin/sh\n" + kinds[kind].body, 0755);
    }
    const auto compileAs = [&](int run) {
      const std::size_t kind = static_cast<std::size_t>(run) % std::size(kinds);
      chooseRecord(ConfigDict(QStringLiteral("kind"), scripts[static_cast<qsizetype>(kind)],
                              QString(), 0, 1));
      pressCompile();
      const bool whole = result() == kinds[kind].shown;
      returnToTheEventLoop();
      return whole;
    };
    // Qt paints with the threads of its global pool, started when it likes
    // and ended after 30 s idle, each with heap of its own: all of them
    // started now and kept, the count of threads holds through the compiles.
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    QSemaphore started;
    QSemaphore released;
    for (int thread = 0; thread < pool->maxThreadCount(); ++thread) {
      pool->start([&] {
        started.release();
        released.acquire();
      });
    }
    started.acquire(pool->maxThreadCount());
    released.release(pool->maxThreadCount());
    QTRY_COMPARE(pool->activeThreadCount(), 0);

    // The first hundred fill whatever caches the text views keep.
    int run = 0;
    for (; run < 100; ++run) QVERIFY2(compileAs(run), qPrintable(result()));
    QTRY_COMPARE_WITH_TIMEOUT(platform::JobReaper::pendingCount(), 0, 60000);
    const QSet<int> descriptors = testing::jobDescriptors();

    // Qt starts the threads it paints with when it likes, each with heap of
    // its own: a thousand compiles in which it started none are measured.
    for (int window = 0;; ++window) {
      QVERIFY2(window < 3, "Qt kept starting threads");
      const int threads = testing::threadCount();
      const std::size_t heapBefore = testing::heapInUse();
      for (const int end = run + 1000; run < end; ++run) {
        QVERIFY2(compileAs(run), qPrintable(result()));
      }
      requireNothingLeftBehind(descriptors);
      if (testing::threadCount() != threads) continue;
      const std::size_t heapAfter = testing::heapInUse();
      qInfo("heap in use before compiles %d to %d: %zu bytes, after: %zu bytes", run - 1000,
            run - 1, heapBefore, heapAfter);
      // A leak of even 64 bytes a compile would show as 64000 bytes here.
      QVERIFY2(heapAfter < heapBefore + 1000 * 64,
               qPrintable(QStringLiteral("the heap grew by %1 bytes over 1000 compiles")
                              .arg(static_cast<qlonglong>(heapAfter - heapBefore))));
      break;
    }
    QCOMPARE(editorText(), kSong);
  }

  void pathsHoldingEveryFileNameCharacterReachTheScriptWhole_data() {
    QTest::addColumn<int>("useSh");
    QTest::newRow("the script run directly") << 0;
    QTest::newRow("the script run by sh") << 1;
  }

  // The source, the bundle and the PCM folder each hold every character; a
  // script in the bundle reports exactly what it received.
  void pathsHoldingEveryFileNameCharacterReachTheScriptWhole() {
    QFETCH(int, useSh);
    const QString name = everyFileNameCharacter();
    const QString folder = path(name);
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/Contents")));
    const QString source = folder + QLatin1Char('/') + name + QStringLiteral(".mml");
    const QString received = path(QStringLiteral("received"));
    faults::makeFile(folder + QStringLiteral("/Contents/record.sh"),
                     "#!/bin/sh\nprintf '%s\\n%s\\n%s' \"$#\" \"$1\" \"$PCM_INCLUDE\" > " +
                         quoted(received) + "\n",
                     0755);
    platform::Bundle::setMainBundlePathForTesting(folder);
    chooseRecord(ConfigDict(QStringLiteral("in the bundle"), QStringLiteral("/Contents/record.sh"),
                            QString(), useSh, 0));
    ctrl_->prefPCMdir.setStringValue(folder);
    useSource(source);

    pressCompile();

    QCOMPARE(result(), QString());
    QCOMPARE(testing::readFile(received),
             "1\n" + source.toUtf8() + QByteArrayLiteral("\n") + folder.toUtf8());
    QCOMPARE(testing::readFile(source), kSong.toUtf8());
  }

  // The real toolchain, copied into a bundle whose path holds every
  // character, compiles a song whose path holds them too.
  void theBundledCompilerBuildsASongAtSuchAPath() {
    const QString name = everyFileNameCharacter();
    const QString bundle = path(QStringLiteral("bundle ") + name);
    QVERIFY(QDir().mkpath(bundle));
    std::filesystem::copy(
        qEnvironmentVariable("TAMBREL_TEST_BUNDLE").toStdString(),
        QFile::encodeName(bundle).toStdString(),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    platform::Bundle::setMainBundlePathForTesting(bundle);
    ctrl_->configs->clear();
    ctrl_->createMainPop();
    ctrl_->mainPopup.selectItemAtIndex(0);  // kPpmckcConfigName
    const QString folder = path(QStringLiteral("songs ") + name);
    QVERIFY(QDir().mkpath(folder));
    useSource(folder + QLatin1Char('/') + name + QStringLiteral(".mml"));

    pressCompile();

    const QString nsf = folder + QLatin1Char('/') + name + QStringLiteral(".nsf");
    QVERIFY2(result().startsWith(name + QStringLiteral(".nsf: ")), qPrintable(result()));
    QVERIFY(testing::readFile(nsf).startsWith("NESM\x1a"));
  }
};

QTEST_MAIN(CompileFaultsTest)
#include "CompileFaultsTest.moc"
