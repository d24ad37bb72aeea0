// Unsaved text survives the program's sudden end: a recovery copy kept a
// moment after typing stops, offered back at the next start, dropped when
// the text is saved or let go; a signal's end keeps it and the settings; a
// save removes what saves killed part-way left.
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <ctime>

#include "ProgramRuns.hpp"
#include "TestFiles.hpp"
#include "app/TambrelCtrl.hpp"
#include "document/RecoveryFile.hpp"
#include "platform/ModalSeam.hpp"
#include "platform/Panels.hpp"
#include "platform/UserDefaults.hpp"

using namespace tambrel;
using platform::ModalKind;
using platform::ModalSeam;
using testing::readFile;
using testing::writeFile;

namespace {

constexpr int kAfterTypingStopsMs = 2000;
const QByteArray kSong = "A t120 o4 c\n";
// What the person types, burst after burst, each burst followed by a pause
// longer than the wait after typing.
const QString kTyped = QStringLiteral(" d e f g a b > c < b a g f e d c r d e f");
constexpr int kBurst = 4;

}  // namespace

class RecoveryTest : public QObject {
  Q_OBJECT

  testing::ProgramRuns runs_;
  TambrelCtrl* ctrl_ = nullptr;
  QTemporaryDir dir_;
  QString song_;

  QPlainTextEdit* editor() const { return ctrl_->editText.widget(); }
  QString editorText() const { return ctrl_->editText.textStorage().string(); }
  document::RecoveryFile copy() const { return document::RecoveryFile(song_); }

  void choose(const char* command) { testing::chooseMenuCommand(*ctrl_, command); }

  // A run of the program, which opens the stored song, song_, at its start;
  // the cursor at the song's end.
  void startWithSong() {
    ctrl_ = runs_.start();
    QVERIFY(ctrl_);
    QCOMPARE(ctrl_->name_file, std::optional(song_));
    editor()->setFocus();
    editor()->moveCursor(QTextCursor::End);
  }

  void typeAndWaitForTheCopy(const QString& text) {
    QTest::keyClicks(editor(), text);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(copy().path()), 4 * kAfterTypingStopsMs);
  }

  static qint64 monotonicMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    song_ = dir_.filePath(QStringLiteral("song.mml"));
    QFile::remove(platform::UserDefaults::settingsFilePath());
    ModalSeam::scriptAnswers();
    // The song opened once and the program ended, so that every later run
    // starts with it.
    writeFile(song_, kSong);
    ctrl_ = runs_.start();
    QVERIFY(ctrl_);
    ctrl_->dispFilename(song_);
    choose("quitCommand");
  }

  void init() { writeFile(song_, kSong); }

  void cleanup() {
    runs_.stop();
    copy().remove();
    QVERIFY(ModalSeam::allAnswered());
  }

  // Killed at a random moment while a person types in bursts: everything
  // typed the wait before the kill comes back at the next start.
  void aKillLosesNothingTypedTheWaitBeforeIt() {
    for (int round = 0; round < 3; ++round) {
      writeFile(song_, kSong);
      const QString progress = dir_.filePath(QStringLiteral("progress"));
      QFile::remove(progress);
      const pid_t child = ::fork();
      if (child == 0) {
        startWithSong();
        QFile log(progress);
        if (!log.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) ::_exit(3);
        for (qsizetype typed = 0; typed < kTyped.size(); ++typed) {
          QTest::keyClick(editor(), kTyped[typed].toLatin1());
          log.write(QByteArray::number(typed + 1) + ' ' + QByteArray::number(monotonicMs()) + '\n');
          QTest::qWait((typed + 1) % kBurst == 0 ? kAfterTypingStopsMs + 600 : 40);
        }
        QTest::qWait(600000);
        ::_exit(0);
      }
      QVERIFY(child > 0);
      QTest::qWait(static_cast<int>(QRandomGenerator::global()->bounded(1500, 12000)));
      const qint64 killedAt = monotonicMs();
      ::kill(child, SIGKILL);
      int status = 0;
      ::waitpid(child, &status, 0);

      qsizetype mustBeKept = 0;
      for (const QByteArray& line : readFile(progress).split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 2 && fields[1].toLongLong() < killedAt - kAfterTypingStopsMs - 300) {
          mustBeKept = fields[0].toLongLong();
        }
      }
      // A copy made in the last moments before the kill is offered too,
      // though the test cannot count on it.
      const bool copyKept = QFile::exists(copy().path());
      QVERIFY(copyKept || mustBeKept == 0);
      if (copyKept) ModalSeam::announce(ModalKind::Alert, platform::NSAlertDefaultReturn);
      startWithSong();
      const QString restored = editorText();
      const QString typedInAll = QString::fromUtf8(kSong) + kTyped;
      QVERIFY2(restored.size() - kSong.size() >= mustBeKept,
               qPrintable(QStringLiteral("round %1: %2 characters typed before the wait, "
                                         "restored: %3")
                              .arg(round)
                              .arg(mustBeKept)
                              .arg(restored)));
      QVERIFY2(typedInAll.startsWith(restored), qPrintable(restored));
      if (copyKept) QVERIFY(ctrl_->mainWin.isDocumentEdited());
      runs_.stop();
      copy().remove();
    }
  }

  // A logout's SIGTERM: no prompt, the settings stored, the text in the copy.
  void aSignalsEndKeepsTheTextAndTheSettings() {
    const QByteArray settings = readFile(platform::UserDefaults::settingsFilePath());
    const pid_t child = ::fork();
    if (child == 0) {
      startWithSong();
      QTest::keyClicks(editor(), QStringLiteral(" g"));
      writeFile(dir_.filePath(QStringLiteral("typed")), "");
      ::_exit(QApplication::exec());
    }
    QVERIFY(child > 0);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir_.filePath(QStringLiteral("typed"))), 30000);
    // Gone now, they must be stored again by the end.
    QFile::remove(platform::UserDefaults::settingsFilePath());
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(readFile(platform::UserDefaults::settingsFilePath()), settings);

    ModalSeam::announce(ModalKind::Alert, platform::NSAlertDefaultReturn);
    startWithSong();
    QCOMPARE(editorText(), QStringLiteral("A t120 o4 c\n g"));
    QCOMPARE(ModalSeam::history().back().defaultButton, QStringLiteral("Restore"));
  }

  void theAnswersToTheOffer_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("offeredAgain");
    QTest::newRow("Discard") << int{platform::NSAlertAlternateReturn} << false;
    QTest::newRow("Later") << int{platform::NSAlertOtherReturn} << true;
  }

  void theAnswersToTheOffer() {
    QFETCH(int, answer);
    QFETCH(bool, offeredAgain);
    startWithSong();
    typeAndWaitForTheCopy(QStringLiteral(" e"));
    runs_.stop();  // as a kill leaves it

    ModalSeam::announce(ModalKind::Alert, answer);
    startWithSong();
    QCOMPARE(editorText(), QString::fromUtf8(kSong));  // the song as it is on disk
    QVERIFY(!ctrl_->mainWin.isDocumentEdited());
    runs_.stop();
    if (offeredAgain) ModalSeam::announce(ModalKind::Alert, platform::NSAlertOtherReturn);
    startWithSong();
  }

  void whatLetsTheTextGoDropsTheCopy_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("Save") << QStringLiteral("Save");
    QTest::newRow("New") << QStringLiteral("New");
    QTest::newRow("Revert") << QStringLiteral("Revert");
    QTest::newRow("Quit without saving") << QStringLiteral("Quit");
  }

  void whatLetsTheTextGoDropsTheCopy() {
    QFETCH(QString, way);
    startWithSong();
    typeAndWaitForTheCopy(QStringLiteral(" e"));
    if (way == QLatin1String("Save")) QTest::keyClick(editor(), Qt::Key_S, Qt::ControlModifier);
    if (way != QLatin1String("Save")) {
      ModalSeam::announce(ModalKind::Alert, platform::NSAlertAlternateReturn);
      choose(way == QLatin1String("New")      ? "newCommand"
             : way == QLatin1String("Revert") ? "revertCommand"
                                              : "quitCommand");
    }
    QVERIFY(!QFile::exists(copy().path()));
    // Nor is a copy made of a song that nobody has typed into since.
    QTest::qWait(kAfterTypingStopsMs + 500);
    QVERIFY(!QFile::exists(copy().path()));
    QVERIFY(!QFile::exists(document::RecoveryFile(ctrl_->name_file).path()));
  }

  void aSaveRemovesWhatKilledSavesLeftAndNothingElse() {
    const QString stale = dir_.filePath(QStringLiteral(".song.mml.Ab3dE9"));
    const QStringList kept = {dir_.filePath(QStringLiteral(".song.mml.notOurs7")),
                              dir_.filePath(QStringLiteral(".other.mml.Ab3dE9")),
                              dir_.filePath(QStringLiteral("song.mml.Ab3dE9"))};
    const QStringList leftovers = QStringList(kept) << stale;
    for (const QString& file : leftovers) {
      writeFile(file, "left");
      const utimbuf old{std::time(nullptr) - 3600, std::time(nullptr) - 3600};
      QCOMPARE(::utime(QFile::encodeName(file).constData(), &old), 0);
    }
    startWithSong();
    // One made while this program runs may be another program's save going on.
    const QString fresh = dir_.filePath(QStringLiteral(".song.mml.Zz9yY8"));
    QTest::qWait(1100);
    writeFile(fresh, "going on");
    QTest::keyClicks(editor(), QStringLiteral(" e"));
    QTest::keyClick(editor(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!QFile::exists(stale));
    for (const QString& file : kept) QVERIFY2(QFile::exists(file), qPrintable(file));
    QVERIFY(QFile::exists(fresh));
    QCOMPARE(readFile(song_), QByteArray("A t120 o4 c\n e"));
  }
};

QTEST_MAIN(RecoveryTest)
#include "RecoveryTest.moc"
