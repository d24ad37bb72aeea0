// The compile job as the system sees it: exactly what /bin/sh receives, both
// streams collected whatever the script does, and no job left behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "ProcessState.hpp"
#include "platform/JobReaper.hpp"
#include "platform/ShellJob.hpp"

using namespace tambrel;
using platform::ShellJob;

namespace {

// Everything that a job wrote, each stream whole and in the order it arrived.
struct CollectedStreams {
  QByteArray output;
  QByteArray error;
};

// Runs the job as a compile does: its streams read directly for a moment,
// then from the event loop until they end.
CollectedStreams run(const QString& command, const QString& value = QStringLiteral("/pcm")) {
  Result<ShellJob> job = ShellJob::launch(command, QStringLiteral("PCM_INCLUDE"), value);
  if (!job) qFatal("the shell did not start: %s", job.error().reason.c_str());
  CollectedStreams streams;
  QEventLoop loop;
  const bool ended = job->readWithoutEventLoop(
      {[&streams](QByteArrayView bytes) { platform::appendToStream(streams.output, bytes); },
       [&streams](QByteArrayView bytes) { platform::appendToStream(streams.error, bytes); },
       [&loop] { loop.quit(); }},
      std::chrono::milliseconds(1), {});
  if (!ended) loop.exec();
  job->terminate();
  return streams;
}

QByteArray pattern(qsizetype size, char seed) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (qsizetype i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i % 251);
  return bytes;
}

QString readLink(const QString& path) { return QFile::symLinkTarget(path); }

// Lets the reaper's watchers run until every adopted job has been reaped; the
// limit only stops a broken reaper from hanging the test.
#define QTRY_EVERY_JOB_REAPED() \
  QTRY_COMPARE_WITH_TIMEOUT(platform::JobReaper::pendingCount(), 0, 60000)

}  // namespace

class ShellJobTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  QString file(const QString& name) const { return dir_.filePath(name); }

 private slots:
  void theShellGetsDashCAndTheCommandAlone() {
    const QString command = QStringLiteral("/bin/cat /proc/$$/cmdline; :");
    QCOMPARE(run(command).output, QByteArray("/bin/sh\0-c\0", 11) + command.toUtf8() + '\0');
  }

  void theEnvironmentIsExactlyTheOneVariable_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("a path") << QStringLiteral("/home/me/samples");
    QTest::newRow("empty") << QString();
    QTest::newRow("non-ascii, spaces and shell characters")
        << QStringLiteral("/tmp/ギター $HOME ';`x`");
  }

  void theEnvironmentIsExactlyTheOneVariable() {
    QFETCH(QString, value);
    // Read while the shell still runs, before anything it starts adds its own.
    const CollectedStreams streams = run(QStringLiteral("/bin/cat /proc/$$/environ; :"), value);
    QCOMPARE(streams.output, "PCM_INCLUDE=" + value.toUtf8() + '\0');
    QCOMPARE(streams.error, QByteArray());
  }

  void standardInputAndTheFolderAreTheProgramsOwn() {
    const CollectedStreams streams =
        run(QStringLiteral("/bin/readlink /proc/$$/fd/0 /proc/$$/cwd; :"));
    QCOMPARE(QString::fromUtf8(streams.output),
             readLink(QStringLiteral("/proc/self/fd/0")) + '\n' + QDir::currentPath() + '\n');
  }

  void noOtherDescriptorOfTheProgramIsOpenInTheJob() {
    // Descriptors opened without close-on-exec, as a library might.
    const int inherited = open("/dev/null", O_RDONLY);
    int pipeEnds[2];
    QCOMPARE(pipe(pipeEnds), 0);
    const CollectedStreams streams = run(QStringLiteral("/bin/ls /proc/$$/fd; :"));
    close(inherited);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    QCOMPARE(streams.output, QByteArray("0\n1\n2\n"));
  }

  void theJobStartsWithSignalsAtTheirDefaults() {
    // Signals the program ignores stay ignored across exec unless reset: an
    // ignored SIGTERM would make a job unstoppable.
    const auto previousTerm = std::signal(SIGTERM, SIG_IGN);
    const auto previousPipe = std::signal(SIGPIPE, SIG_IGN);
    const CollectedStreams streams = run(QStringLiteral("/bin/grep '^SigIgn' /proc/$$/status; :"));
    std::signal(SIGPIPE, previousPipe);
    std::signal(SIGTERM, previousTerm);
    bool parsed = false;
    const qulonglong ignored = streams.output.mid(7).trimmed().toULongLong(&parsed, 16);
    QVERIFY2(parsed, streams.output.constData());
    QCOMPARE(ignored & ((1ULL << (SIGTERM - 1)) | (1ULL << (SIGPIPE - 1))), 0ULL);
  }

  void bothStreamsArriveWholeWhateverTheOrderAndSize_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<qsizetype>("outputSize");
    QTest::addColumn<qsizetype>("errorSize");
    constexpr qsizetype kEightMegabytes = 8 * 1024 * 1024;
    QTest::newRow("8 MB of error before any output")
        << QStringLiteral("/bin/cat err >&2; /bin/cat out") << qsizetype{10} << kEightMegabytes;
    QTest::newRow("8 MB of output before any error")
        << QStringLiteral("/bin/cat out; /bin/cat err >&2") << kEightMegabytes << qsizetype{10};
    QTest::newRow("8 MB on both at once") << QStringLiteral("/bin/cat err >&2 & /bin/cat out; wait")
                                          << kEightMegabytes << kEightMegabytes;
    QTest::newRow("error stream closed first")
        << QStringLiteral("exec 2>&-; /bin/cat out") << kEightMegabytes << qsizetype{0};
    QTest::newRow("nothing written") << QStringLiteral(":") << qsizetype{0} << qsizetype{0};
  }

  void bothStreamsArriveWholeWhateverTheOrderAndSize() {
    QFETCH(QString, command);
    QFETCH(qsizetype, outputSize);
    QFETCH(qsizetype, errorSize);
    const QByteArray output = pattern(outputSize, 'o');
    const QByteArray error = pattern(errorSize, 'e');
    for (const auto& [name, bytes] : {std::pair{"out", output}, std::pair{"err", error}}) {
      QFile content(file(name));
      QVERIFY(content.open(QIODevice::WriteOnly));
      content.write(bytes);
    }
    const CollectedStreams streams =
        run(QStringLiteral("cd '") + dir_.path() + QStringLiteral("' && { ") + command +
            QStringLiteral("; }"));
    QCOMPARE(streams.output.size(), output.size());
    QCOMPARE(streams.error.size(), error.size());
    QVERIFY(streams.output == output);
    QVERIFY(streams.error == error);
  }

  void signalsArrivingWhileReadingLoseNothing() {
    // No SA_RESTART: each signal breaks whatever call the reader is in.
    struct sigaction interrupting {};
    struct sigaction previous {};
    interrupting.sa_handler = [](int) {};
    sigemptyset(&interrupting.sa_mask);
    QCOMPARE(sigaction(SIGUSR1, &interrupting, &previous), 0);
    const CollectedStreams streams = run(QStringLiteral(
        "i=0; while [ $i -lt 50 ]; do printf o; kill -USR1 $PPID; printf e >&2; i=$((i+1)); done"));
    sigaction(SIGUSR1, &previous, nullptr);
    QCOMPARE(streams.output, QByteArray(50, 'o'));
    QCOMPARE(streams.error, QByteArray(50, 'e'));
  }

  void aJobStillRunningAfterItsStreamsIsTerminatedAndReaped() {
    run(QStringLiteral("exec >&- 2>&-; exec /bin/sleep 1000"));
    QTRY_EVERY_JOB_REAPED();
    QCOMPARE(testing::childStates(), QStringList());
  }

  void aJobIgnoringTerminationNeverHoldsUpTheProgram() {
    const QString fifo = file(QStringLiteral("release"));
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    run(QStringLiteral("trap '' TERM; exec >&- 2>&-; read line < '") + fifo + '\'');
    // The run is over while the job still lives on: running or already
    // waiting at the fifo, whichever it has reached on a busy machine.
    QCOMPARE(platform::JobReaper::pendingCount(), 1);
    const QStringList states = testing::childStates();
    QCOMPARE(states.size(), 1);
    QVERIFY2(states.front() == "S" || states.front() == "R", qPrintable(states.front()));

    QFile release(fifo);
    QVERIFY(release.open(QIODevice::WriteOnly));
    release.write("\n");
    release.close();
    QTRY_EVERY_JOB_REAPED();
    QCOMPARE(testing::childStates(), QStringList());
  }

  void aShellThatCannotStartGivesTheSystemsReason() {
    Result<ShellJob> launch = [] {
      // Room for one pipe, not for the second.
      const testing::DescriptorLimit limit(3);
      return ShellJob::launch(QStringLiteral(":"), QStringLiteral("PCM_INCLUDE"), QString());
    }();
    QVERIFY(!launch);
    QCOMPARE(launch.error().reason, std::string("Too many open files"));
  }
};

QTEST_MAIN(ShellJobTest)
#include "ShellJobTest.moc"
