// Loading the source file into the editor and saving it back: byte for byte
// whatever the encoding, and no failed save losing the editor's text or the
// old content on disk.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <ctime>
#include <functional>

#include "ChildRun.hpp"
#include "TestFiles.hpp"
#include "app/TambrelCtrl.hpp"
#include "platform/ModalSeam.hpp"
#include "platform/Panels.hpp"

using namespace tambrel;
using platform::ModalKind;
using platform::ModalSeam;

namespace {

using testing::readFile;
using testing::writeFile;

// The bytes end at the first NUL, as QByteArray takes a plain char pointer, so a literal holding
// NUL bytes must be built with an explicit size instead.
QByteArray shiftJis(const char* bytes) { return QByteArray(bytes); }

}  // namespace

// All cases share one controller, which initTestCase binds to real widgets. A typical case puts it
// in a known edited state, loads or saves through it, then compares the text, count, mark, alerts
// and bytes on disk. Saves that depend on file permissions or a size limit go through
// testing::reportFromChild, which hands the outcome back as a single string to compare.
class SourceFileTest : public QObject {
  Q_OBJECT

  QWidget window_;
  QPlainTextEdit editor_;
  QLineEdit fileNameField_;
  // Declared after the widgets whose addresses it is given, so it is destroyed before them.
  TambrelCtrl ctrl_;
  // Shared by all cases, so a file one row leaves is still there for the next; cases that mind
  // this remove the file or use a folder of their own.
  QTemporaryDir dir_;

  QString path(const QString& name) const { return dir_.filePath(name); }
  // Reads through the controller's text storage, so it needs the binding to editor_ made in
  // initTestCase.
  QString editorText() { return ctrl_.editText.textStorage().string(); }

  // A state that every case changes: a known text, a count of 3 and the mark set.
  void startEdited(const QString& text) {
    // The text goes in first, so the count and the mark end up as set here whatever a text change
    // does to them.
    ctrl_.editText.textStorage().setString(text);
    ctrl_.save_cnt = 3;
    ctrl_.mainWin.setDocumentEdited(true);
  }

  // What the user would see after a save: the save's answer, the count,
  // the mark and the alerts shown.
  QString saveAndReport() {
    // Earlier alerts are dropped here so that the report lists this save's alone; a caller that
    // wants an earlier one must read it first.
    ModalSeam::clearHistory();
    const int answer = ctrl_.saveData(false);
    QStringList alerts;
    for (const platform::ModalExchange& shown : ModalSeam::history()) alerts << shown.message;
    // The alerts go in last because chained arg calls also substitute into text already inserted:
    // a message holding a percent sign and a digit would otherwise swallow a later value.
    return QStringLiteral("answer=%1 count=%2 edited=%3 alerts=[%4]")
        .arg(answer)
        .arg(ctrl_.save_cnt)
        .arg(ctrl_.mainWin.isDocumentEdited())
        .arg(alerts.join(QLatin1Char('|')));
  }

 private slots:
  void initTestCase() {
    // Qt Test runs no case at all when a check in initTestCase fails.
    QVERIFY(dir_.isValid());
    // Reachable by the unprivileged children.
    QVERIFY(QFile::setPermissions(
        dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                         QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
    QVERIFY(ctrl_.init());
    // Bound after init, so these widgets are the ones in place whatever init set.
    ctrl_.editText = platform::TextView(&editor_);
    ctrl_.mainWin = platform::Window(&window_);
    ctrl_.file = platform::TextField(&fileNameField_);
    ModalSeam::scriptAnswers();
  }

  // Qt Test runs this before every data row. The cases that expect no source path rely on it,
  // since the controller outlives each row.
  void init() { ctrl_.name_file.reset(); }

  // Runs after every row, so a row fails here when ModalSeam does not report all answered, even if
  // its own checks passed.
  void cleanup() { QVERIFY(ModalSeam::allAnswered()); }

  void aLoadedFileIsSavedBackByteForByte_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const QByteArray longLine = QByteArray(600, 'c');
    // The lead byte \x82 is at index 254 and its trail byte \xa0 at index 255, so a cut after 255
    // bytes falls inside the character.
    const QByteArray straddling = QByteArray(254, 'a') + shiftJis("\x82\xa0");
    QTest::newRow("empty file") << QByteArray() << QString();
    QTest::newRow("last line with a newline") << QByteArray("t120\no4 c\n") << "t120\no4 c\n";
    QTest::newRow("last line without a newline") << QByteArray("t120\no4 c") << "t120\no4 c";
    QTest::newRow("a line over 255 bytes") << longLine + "\nx" << QString(longLine) + "\nx";
    QTest::newRow("ASCII") << QByteArray("#TITLE song\nA t150 @1 o4 l8 cdefg>c<r4\n")
                           << "#TITLE song\nA t150 @1 o4 l8 cdefg>c<r4\n";
    QTest::newRow("UTF-8") << QByteArray("; \xe3\x81\x82\xe3\x81\x84\n") << "; あい\n";
    // The byte order mark stays in the text as U+FEFF. The literal is split because a hex escape
    // takes every hex digit that follows: \xbf joined to the a would read as \xbfa.
    QTest::newRow("UTF-8 with a byte order mark") << QByteArray(
                                                         "\xef\xbb\xbf"
                                                         "a\n")
                                                  << QStringLiteral("\ufeffa\n");
    // The bytes \x81\x60 must load as the fullwidth tilde, and the single byte of the backslash as
    // a backslash, not a yen sign.
    QTest::newRow("Shift JIS") << shiftJis("; \x82\xa0\x82\xa2\x81\x60\\\n") << "; あい～\\\n";
    QTest::newRow("Shift JIS half-width katakana") << shiftJis("\xb1\xb2\n") << "ｱｲ\n";
    QTest::newRow("Shift JIS character across two chunks")
        << straddling << QString(QByteArray(254, 'a')) + "あ";
    // The expected text is the two bytes as Latin-1 characters, U+00ED and an at sign. Read as
    // Shift JIS they would give a character that encodes to its other code, so saving would change
    // the bytes.
    QTest::newRow("Shift JIS code that another code also reads as")
        << shiftJis("\xed\x40") << QString::fromLatin1("\xed\x40");
    // Latin-1 gives each byte the code point of the same value, so even bytes that fit no other
    // encoding come back unchanged.
    QTest::newRow("invalid bytes")
        << QByteArray("a\x80\xff\xfe\x82\n") << QString::fromLatin1("a\x80\xff\xfe\x82\n");
    // The size of 5 is needed: without it the bytes would end at the leading NUL and the row would
    // repeat the empty file.
    QTest::newRow("NUL bytes") << QByteArray("\0a\0\n\0", 5) << QString::fromUtf16(u"\0a\0\n\0", 5);
    // CRLF and a lone CR stand in one file, so any unifying of line ends shows.
    QTest::newRow("carriage returns") << QByteArray("a\r\nb\rc\r\n") << "a\r\nb\rc\r\n";
    // QPlainTextEdit's toPlainText turns both separators into newlines, so text read that way
    // could not give these bytes back.
    QTest::newRow("line and paragraph separators") << QByteArray(
                                                          "a\xe2\x80\xa8"
                                                          "b\xe2\x80\xa9"
                                                          "c")
                                                   << QStringLiteral("a\u2028b\u2029c");
  }

  void aLoadedFileIsSavedBackByteForByte() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QString song = path(QStringLiteral("song.mml"));
    writeFile(song, bytes);
    // Starts from other text, a count of 3 and a set mark, so the checks below can only pass if
    // the load replaced all three.
    startEdited(QStringLiteral("before"));

    ctrl_.dispFilename(song);

    QCOMPARE(editorText(), text);
    QCOMPARE(ctrl_.save_cnt, 0);
    QVERIFY(!ctrl_.mainWin.isDocumentEdited());
    QCOMPARE(fileNameField_.text(), QStringLiteral("song.mml"));
    QCOMPARE(ctrl_.name_file, std::optional(song));

    // With other bytes on disk, the last comparison proves that the save wrote the file and did
    // not just leave it alone.
    writeFile(song, "changed on disk");
    ctrl_.save_cnt = 2;
    ctrl_.mainWin.setDocumentEdited(true);
    QCOMPARE(saveAndReport(), QStringLiteral("answer=1 count=0 edited=0 alerts=[]"));
    QCOMPARE(readFile(song), bytes);
  }

  void aSaveKeepsTheEncodingWhileTheTextFitsIt_data() {
    QTest::addColumn<QByteArray>("loaded");  // empty: new text
    QTest::addColumn<QString>("added");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("new text is UTF-8") << QByteArray() << "é" << QByteArray("\xc3\xa9");
    QTest::newRow("Shift JIS stays Shift JIS")
        << shiftJis("\x82\xa0") << "う" << shiftJis("\x82\xa0\x82\xa4");
    // The whole text changes encoding, not only the added character: the loaded \x82\xa0 is saved
    // as \xe3\x81\x82.
    QTest::newRow("Shift JIS that cannot hold the text becomes UTF-8")
        << shiftJis("\x82\xa0") << "é" << QByteArray("\xe3\x81\x82\xc3\xa9");
    // An encoder may turn the yen sign into the byte \x5c, which reads back as a backslash, so
    // being encodable is not enough: the text must also survive the way back.
    QTest::newRow("a character Shift JIS reads back as another becomes UTF-8")
        << shiftJis("\x82\xa0") << "\u00a5" << QByteArray("\xe3\x81\x82\xc2\xa5");
    // \xe9 opens a three-byte UTF-8 sequence that \xff cannot continue, so the loaded bytes cannot
    // be UTF-8.
    QTest::newRow("Latin-1 stays Latin-1")
        << QByteArray("\xe9\xff") << "ü" << QByteArray("\xe9\xff\xfc");
    QTest::newRow("Latin-1 that cannot hold the text becomes UTF-8")
        << QByteArray("\xe9\xff") << "あ" << QByteArray("\xc3\xa9\xc3\xbf\xe3\x81\x82");
    QTest::newRow("UTF-8 stays UTF-8")
        << QByteArray("\xc3\xa9") << "ü" << QByteArray("\xc3\xa9\xc3\xbc");
  }

  void aSaveKeepsTheEncodingWhileTheTextFitsIt() {
    QFETCH(QByteArray, loaded);
    QFETCH(QString, added);
    QFETCH(QByteArray, saved);
    const QString song = path(QStringLiteral("encoding.mml"));
    // The rows share one file name, so a file left by another row must not stand in for this
    // row's.
    QFile::remove(song);
    if (loaded.isEmpty()) {
      QTest::keyClicks(&editor_, QStringLiteral("x"));  // anything, to be replaced
      ctrl_.DoNewMenu(nullptr);
      // Set directly, since a new text has no source path and saveTextToFile fails without one.
      ctrl_.name_file = song;
    } else {
      writeFile(song, loaded);
      ctrl_.dispFilename(song);
    }
    ctrl_.editText.textStorage().appendString(added);
    QCOMPARE(saveAndReport(), QStringLiteral("answer=1 count=0 edited=0 alerts=[]"));
    QCOMPARE(readFile(song), saved);
    // Saved again, the file keeps the encoding it has now.
    QCOMPARE(saveAndReport(), QStringLiteral("answer=1 count=0 edited=0 alerts=[]"));
    QCOMPARE(readFile(song), saved);
  }

  void aLoadThatCannotOpenTheFileChangesOnlyThePath_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << "missing.mml";
    QTest::newRow("missing folder") << "no-such-folder/song.mml";
  }

  void aLoadThatCannotOpenTheFileChangesOnlyThePath() {
    QFETCH(QString, name);
    startEdited(QStringLiteral("kept"));
    ctrl_.dispFilename(path(name));
    // The new path is taken although nothing was loaded, while the text, count and mark still
    // belong to the old content.
    QCOMPARE(ctrl_.name_file, std::optional(path(name)));
    QCOMPARE(fileNameField_.text(), QDir(name).dirName());
    QCOMPARE(editorText(), QStringLiteral("kept"));
    QCOMPARE(ctrl_.save_cnt, 3);
    QVERIFY(ctrl_.mainWin.isDocumentEdited());
  }

  void dispFilenameWithNoneChangesNothing() {
    fileNameField_.setText(QStringLiteral("shown"));
    startEdited(QStringLiteral("kept"));
    ctrl_.dispFilename(std::nullopt);
    // Still empty from init(), so this shows that the call set no path.
    QVERIFY(!ctrl_.name_file);
    QCOMPARE(fileNameField_.text(), QStringLiteral("shown"));
    QCOMPARE(editorText(), QStringLiteral("kept"));
  }

  void aFailedSaveLosesNothingAndSaysWhy_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing folder") << "no-such-folder/song.mml"
                                    << "none"
                                    << "No such file or directory";
    QTest::newRow("a folder in the file's place") << "folder.mml"
                                                  << "folder"
                                                  << "Is a directory";
    // The folder itself is writable, so renaming a new file over this one would succeed; the save
    // must respect the file's own permissions.
    QTest::newRow("unwritable file") << "locked.mml"
                                     << "read-only"
                                     << "Permission denied";
    QTest::newRow("a write that fails part-way") << "big.mml"
                                                 << "size limit"
                                                 << "File too large";
  }

  void aFailedSaveLosesNothingAndSaysWhy() {
    QFETCH(QString, name);
    QFETCH(QString, setUp);
    QFETCH(QString, reason);
    const QString song = path(name);
    const QByteArray old = "old content\n";
    if (setUp == QLatin1String("folder")) QVERIFY(QDir().mkpath(song));
    // Only these rows have old content to lose; the missing folder and the folder in the file's
    // place leave nothing to compare.
    if (setUp == QLatin1String("read-only") || setUp == QLatin1String("size limit")) {
      writeFile(song, old);
      QVERIFY(QFile::setPermissions(song, setUp == QLatin1String("read-only")
                                              ? QFileDevice::ReadOwner | QFileDevice::ReadOther
                                              : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadOther |
                                                    QFileDevice::WriteOther));
    }
    // Hidden entries count too, as a temporary file whose name starts with a dot would otherwise
    // go unnoticed.
    const QStringList before = QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden);
    // One byte per character makes 200000 bytes, far over the 4096 of the size limit row, so that
    // write breaks off after it has begun.
    const QString text = QString(200000, QLatin1Char('c'));
    startEdited(text);
    ctrl_.name_file = song;

    const QString report = testing::reportFromChild(
        {true, setUp == QLatin1String("size limit") ? 4096 : RLIM_INFINITY}, [&] {
          ModalSeam::announce(ModalKind::Alert, 1);
          const QString line = saveAndReport();
          // The suffix appears only when the editor's text changed, and then makes the comparison
          // of the report fail.
          return line + (editorText() == text ? "" : " text lost");
        });

    QCOMPARE(report, QStringLiteral("answer=0 count=3 edited=1 alerts=[Could not save \"%1\": %2]")
                         .arg(QDir(name).dirName(), reason));
    if (setUp != QLatin1String("none") && setUp != QLatin1String("folder")) {
      QCOMPARE(readFile(song), old);
    }
    // No temporary file is left behind.
    QCOMPARE(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden), before);
  }

  void aSaveReplacesTheFileWhole_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("keeps the permission bits") << "permissions";
    QTest::newRow("writes through a symbolic link") << "symlink";
    QTest::newRow("writes in place in a folder it cannot write") << "unwritable folder";
  }

  void aSaveReplacesTheFileWhole() {
    QFETCH(QString, kind);
    // A folder of its own, because its permissions change and its files are counted.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString target = folder.filePath(QStringLiteral("target.mml"));
    writeFile(target, "old\n");
    // An unusual mode, so a file created anew with common default permissions would not match it.
    // The last digit lets other users write.
    QVERIFY(::chmod(target.toUtf8().constData(), 0646) == 0);
    QString song = target;
    if (kind == QLatin1String("symlink")) {
      song = folder.filePath(QStringLiteral("link.mml"));
      // The link holds a relative name, which resolves against the link's own folder.
      QVERIFY(QFile::link(QStringLiteral("target.mml"), song));
    }
    // Mode 0555 allows no new file beside the target, so the save can only write into the existing
    // one.
    QVERIFY(::chmod(folder.path().toUtf8().constData(),
                    kind == QLatin1String("unwritable folder") ? 0555 : 0777) == 0);
    startEdited(QStringLiteral("new\n"));
    ctrl_.name_file = song;

    const QString report = testing::reportFromChild({}, [&] { return saveAndReport(); });

    // Restored before any check, as a failed check returns at once and QTemporaryDir could then
    // not empty a folder without write permission.
    QVERIFY(::chmod(folder.path().toUtf8().constData(), 0700) == 0);
    QCOMPARE(report, QStringLiteral("answer=1 count=0 edited=0 alerts=[]"));
    QCOMPARE(readFile(target), QByteArray("new\n"));
    QCOMPARE(QFileInfo(song).isSymLink(), kind == QLatin1String("symlink"));
    struct stat saved {};
    QVERIFY(::stat(target.toUtf8().constData(), &saved) == 0);
    QCOMPARE(saved.st_mode & 07777, mode_t{0646});
    // The link and its target make 2, the target alone 1; any more would be a leftover, hidden
    // ones included.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(),
             kind == QLatin1String("symlink") ? 2 : 1);
  }

  // Not only the first song saved: each is swept of what saves of it that
  // were killed before the program started left beside it.
  void eachSongSavedLosesWhatKilledSavesOfItLeft() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QStringList songs = {folder.filePath(QStringLiteral("first.mml")),
                               folder.filePath(QStringLiteral("second.mml"))};
    QStringList leftovers;
    for (const QString& song : songs) {
      // For the first song this gives .first.mml.Ab3dE9.
      leftovers << folder.filePath(QLatin1Char('.') + QFileInfo(song).fileName() +
                                   QStringLiteral(".Ab3dE9"));
      writeFile(leftovers.back(), "left");
      // Dated an hour back, so the leftover is older than this run of the program.
      const utimbuf old{std::time(nullptr) - 3600, std::time(nullptr) - 3600};
      QCOMPARE(::utime(QFile::encodeName(leftovers.back()).constData(), &old), 0);
    }
    // Each leftover is checked right after its own song is saved, so a sweep done for the first
    // song alone fails on the second pass.
    for (qsizetype i = 0; i < songs.size(); ++i) {
      startEdited(QStringLiteral("A c\n"));
      ctrl_.name_file = songs[i];
      QVERIFY(ctrl_.saveTextToFile());
      QVERIFY2(!QFile::exists(leftovers[i]), qPrintable(leftovers[i]));
      QCOMPARE(readFile(songs[i]), QByteArray("A c\n"));
    }
  }

  // A file that could not be read opened as an empty song, and the next save
  // wrote the empty text over it.
  void aFileThatCannotBeReadIsNamedAndNotWrittenOver() {
    const QString song = path(QStringLiteral("write-only.mml"));
    writeFile(song, "old content\n");
    // Writing stays allowed, so only the program's own caution keeps the old content from being
    // overwritten.
    QVERIFY(QFile::setPermissions(song, QFileDevice::WriteOwner | QFileDevice::WriteOther));
    startEdited(QStringLiteral("before\n"));

    const QString report = testing::reportFromChild({}, [&] {
      ModalSeam::clearHistory();
      ModalSeam::announce(ModalKind::Alert, platform::NSAlertDefaultReturn);
      ctrl_.dispFilename(song);
      // Taken before saveAndReport, which clears the history that holds this message.
      const QString opened = ModalSeam::history().empty() ? QStringLiteral("none")
                                                          : ModalSeam::history().back().message;
      // Answers the question about replacing the file; with this answer the save gives 0 and the
      // text, count and mark stay.
      ModalSeam::announce(ModalKind::Alert, platform::NSAlertOtherReturn);
      return QStringLiteral("opened=[%1] %2 text=[%3]").arg(opened, saveAndReport(), editorText());
    });

    QCOMPARE(report, QStringLiteral("opened=[Could not open \"write-only.mml\": Permission denied] "
                                    "answer=0 count=3 edited=1 alerts=[\"write-only.mml\" already "
                                    "exists. Replace it?] text=[before\n]"));
    // The file grants read permission to nobody, so this check needs the test to run as a user who
    // bypasses permissions, such as root.
    QCOMPARE(readFile(song), QByteArray("old content\n"));
  }

  void aSaveWithNoSourcePathWritesNothing() {
    // init() has cleared the source path, so the save has nowhere to write and must leave the
    // count at 3.
    startEdited(QStringLiteral("x"));
    QVERIFY(!ctrl_.saveTextToFile());
    QCOMPARE(ctrl_.save_cnt, 3);
  }
};

// The class with Q_OBJECT is declared in this .cpp, so moc's output has to be included after it
// for the slots to be found and the program to link.
QTEST_MAIN(SourceFileTest)
#include "SourceFileTest.moc"
