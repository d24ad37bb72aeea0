// Saving the song when the system gets in the way: a disk that fills up, a
// folder that may not be written or is gone, a symbolic link, a file with
// unusual permission bits. Whatever happens, the editor keeps the text, the
// file on disk keeps its old content unless the new one is whole, and the
// user is told which file could not be saved and why. Each scenario runs
// through the real interface, in a child process as an ordinary user.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include "ChildRun.hpp"
#include "Files.hpp"
#include "ProgramInterface.hpp"
#include "TestFiles.hpp"
#include "app/TambrelCtrl.hpp"
#include "platform/Application.hpp"
#include "platform/ModalSeam.hpp"
#include "platform/Nib.hpp"

using namespace tambrel;
using platform::ModalKind;
using platform::ModalSeam;
using testing::ChildConditions;

namespace {

const QByteArray kOldContent = "A t120 o4 l8 c d e f g\n";

enum class Fault {
  None,
  ReadOnlyFolder,
  FolderRemoved,
  SymbolicLink,
  ReadOnlyLinkTarget,
  DanglingLink,
};

enum class Command { Save, QuitThenSave, SaveAsNewFile };

}  // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Command)

class DocumentFaultsTest : public QObject {
  Q_OBJECT

  platform::LoadedInterface interface_;
  TambrelCtrl* ctrl_ = nullptr;

  QPlainTextEdit* editor() const { return ctrl_->editText.widget(); }

  void trigger(const char* command) {
    auto* window = qobject_cast<QMainWindow*>(ctrl_->mainWin.widget());
    QAction* action = window->menuBar()->findChild<QAction*>(QString::fromLatin1(command));
    QVERIFY(action);
    action->trigger();
  }

  // Opens the song as the user does, then adds text as a paste does.
  void openAndEdit(const QString& song, const QString& added) {
    // The last scenario's unsaved text is let go: "Close without Save".
    if (ctrl_->save_cnt != 0) ModalSeam::announce(ModalKind::Alert, 0);
    ModalSeam::announce(ModalKind::OpenPanel, 1, song);
    trigger("openCommand");
    QCOMPARE(editor()->toPlainText().toUtf8(), testing::readFile(song));
    editor()->moveCursor(QTextCursor::Start);
    editor()->insertPlainText(added);
    QVERIFY(ctrl_->save_cnt > 0);
    QVERIFY(ctrl_->mainWin.isDocumentEdited());
  }

 private slots:
  void initTestCase() {
    interface_ = testing::startProgramInterface();
    ctrl_ = testing::controllerOf(interface_);
    QVERIFY(ctrl_);
    ModalSeam::scriptAnswers();
  }

  void cleanup() { QVERIFY(ModalSeam::allAnswered()); }

  void aFailedSaveLosesNothingAndSaysWhere_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<Command>("command");
    QTest::addColumn<int>("fileSizeLimit");  // 0: none
    QTest::addColumn<int>("mode");           // the song's permission bits
    QTest::addColumn<QString>("reason");     // the alert's reason; empty: the save works

    const int none = 0;
    QTest::newRow("a write that fails part-way, by Save")
        << Fault::None << Command::Save << 4096 << 0644 << "File too large";
    QTest::newRow("a write that fails part-way, by Quit then Save")
        << Fault::None << Command::QuitThenSave << 4096 << 0644 << "File too large";
    QTest::newRow("a write that fails part-way in a folder that may not be written")
        << Fault::ReadOnlyFolder << Command::Save << 4096 << 0644 << "File too large";
    QTest::newRow("a file in a folder that may not be written")
        << Fault::ReadOnlyFolder << Command::Save << none << 0644 << "";
    QTest::newRow("a new file into a folder that may not be written, by Save As")
        << Fault::ReadOnlyFolder << Command::SaveAsNewFile << none << 0644 << "Permission denied";
    QTest::newRow("into a folder removed since the song was opened")
        << Fault::FolderRemoved << Command::Save << none << 0644 << "No such file or directory";
    QTest::newRow("into a folder removed since the song was opened, by Quit then Save")
        << Fault::FolderRemoved << Command::QuitThenSave << none << 0644
        << "No such file or directory";
    QTest::newRow("through a symbolic link")
        << Fault::SymbolicLink << Command::Save << none << 0644 << "";
    QTest::newRow("through a symbolic link, failing part-way")
        << Fault::SymbolicLink << Command::Save << 4096 << 0644 << "File too large";
    QTest::newRow("through a symbolic link to a read-only file")
        << Fault::ReadOnlyLinkTarget << Command::Save << none << 0444 << "Permission denied";
    QTest::newRow("through a symbolic link whose target was removed")
        << Fault::DanglingLink << Command::Save << none << 0644 << "";
    QTest::newRow("over a file only its owner and others may read (0604)")
        << Fault::None << Command::Save << none << 0604 << "";
    QTest::newRow("over a file its owner may only write, its group read and write (0260)")
        << Fault::None << Command::Save << none << 0260 << "";
    QTest::newRow("over a set-group-ID executable (2755)")
        << Fault::None << Command::Save << none << 02755 << "";
    QTest::newRow("over a set-user-ID file (4700)")
        << Fault::None << Command::Save << none << 04700 << "";
    QTest::newRow("over a sticky file writable by all (1666)")
        << Fault::None << Command::Save << none << 01666 << "";
    QTest::newRow("over a read-only file (0444)")
        << Fault::None << Command::Save << none << 0444 << "Permission denied";
  }

  void aFailedSaveLosesNothingAndSaysWhere() {
    QFETCH(Fault, fault);
    QFETCH(Command, command);
    QFETCH(int, fileSizeLimit);
    QFETCH(int, mode);
    QFETCH(QString, reason);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    // Reachable by the unprivileged child.
    QVERIFY(faults::setMode(root.path(), 0755));
    const QString folder = root.filePath(QStringLiteral("songs"));
    faults::makeFolder(folder, 0755);
    const QString song = folder + QStringLiteral("/song.mml");
    // The file that holds the song's content: the song, or its link's target.
    QString written = song;
    const bool linked = fault == Fault::SymbolicLink || fault == Fault::ReadOnlyLinkTarget ||
                        fault == Fault::DanglingLink;
    if (linked) {
      faults::makeFolder(root.filePath(QStringLiteral("elsewhere")), 0755);
      written = root.filePath(QStringLiteral("elsewhere/target.mml"));
      QVERIFY(QFile::link(QStringLiteral("../elsewhere/target.mml"), song));
    }
    // Readable by the test itself, so that the song can be opened whatever its bits.
    faults::makeFile(written, kOldContent, 0644);
    const QString added = QString(200000, QLatin1Char('c')) + QLatin1Char('\n');
    openAndEdit(song, added);
    const QString text = editor()->toPlainText();
    QVERIFY(faults::setMode(written, static_cast<mode_t>(mode)));

    const QString target =
        command == Command::SaveAsNewFile ? folder + QStringLiteral("/new song.mml") : song;
    if (fault == Fault::ReadOnlyFolder) QVERIFY(faults::setMode(folder, 0555));
    if (fault == Fault::DanglingLink) QVERIFY(QFile::remove(written));
    QString removedFolder;
    if (fault == Fault::FolderRemoved) {
      removedFolder = root.filePath(QStringLiteral("moved away"));
      QVERIFY(QDir().rename(folder, removedFolder));
    }
    const QString writtenFolder = QFileInfo(written).absolutePath();
    const QStringList namesBefore = faults::namesIn(writtenFolder);

    ChildConditions conditions;
    if (fileSizeLimit > 0) conditions.fileSizeLimit = static_cast<rlim_t>(fileSizeLimit);
    const QString report = testing::reportFromChild(conditions, [&] {
      ModalSeam::clearHistory();
      const char* menuCommand = "saveCommand";
      if (command == Command::QuitThenSave) {
        ModalSeam::announce(ModalKind::Alert, 1);  // "Save"
        menuCommand = "quitCommand";
      }
      if (command == Command::SaveAsNewFile) {
        ModalSeam::announce(ModalKind::SavePanel, 1, target);
        menuCommand = "saveAsCommand";
      }
      // The failure's alert is answered "OK"; an alert nobody expected ends the child.
      if (!reason.isEmpty()) ModalSeam::announce(ModalKind::Alert, 1);
      trigger(menuCommand);
      QStringList alerts;
      for (const platform::ModalExchange& shown : ModalSeam::history()) {
        if (shown.kind == ModalKind::Alert && shown.message.startsWith(QStringLiteral("Could")))
          alerts << shown.message;
      }
      return QStringLiteral("alerts=[%1] text %2, edited=%3 running=%4")
          .arg(alerts.join(QLatin1Char('|')),
               editor()->toPlainText() == text ? QStringLiteral("kept") : QStringLiteral("lost"))
          .arg(ctrl_->mainWin.isDocumentEdited())
          .arg(!platform::Application::isTerminating());
    });
    // Unanswered alerts would have ended the child; these are the ones it took.
    ModalSeam::scriptAnswers();

    if (reason.isEmpty()) {
      const bool quits = command == Command::QuitThenSave;
      QCOMPARE(report, QStringLiteral("alerts=[] text kept, edited=0 running=%1").arg(!quits));
      QCOMPARE(testing::readFile(written), text.toUtf8());
      QCOMPARE(modeOf(written), mode);
    } else {
      QCOMPARE(report,
               QStringLiteral("alerts=[Could not save \"%1\": %2] text kept, edited=1 running=1")
                   .arg(QFileInfo(target).fileName(), reason));
      const QString onDisk =
          fault == Fault::FolderRemoved ? removedFolder + QStringLiteral("/song.mml") : written;
      QCOMPARE(testing::readFile(onDisk), kOldContent);
      QCOMPARE(modeOf(onDisk), mode);
      QVERIFY(!QFileInfo::exists(target) || target == song);
    }
    QCOMPARE(QFileInfo(song).isSymLink(), linked);
    // Nothing is left behind beside the file: no temporary file, no copy.
    QCOMPARE(
        faults::namesIn(writtenFolder),
        namesBefore + (fault == Fault::DanglingLink ? QStringList{"target.mml"} : QStringList{}));
    QVERIFY(faults::setMode(folder, 0755) || fault == Fault::FolderRemoved);
  }

 private:
  static int modeOf(const QString& path) { return static_cast<int>(faults::modeOf(path)); }
};

QTEST_MAIN(DocumentFaultsTest)
#include "DocumentFaultsTest.moc"
