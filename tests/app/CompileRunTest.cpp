// The compile button end to end: what the script receives, what the result
// window shows while the script runs and afterwards, how a person stops a
// script that never ends, and that nothing of a run stays behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QWindow>
#include <csignal>

#include "BundlePaths.hpp"
#include "ProcessState.hpp"
#include "ProgramInterface.hpp"
#include "WhileRunning.hpp"
#include "app/TambrelCtrl.hpp"
#include "compile/CommandText.hpp"
#include "platform/Application.hpp"
#include "platform/JobReaper.hpp"
#include "platform/Nib.hpp"
#include "platform/Paths.hpp"

using namespace tambrel;

namespace {

// Characters that a shell would act on, a newline, and non-ASCII letters.
const QString kAwkward = QStringLiteral("it's $HOME; `echo x` \"q\" \\ |&*\n-ñ 名前");

// Reports how it was started: its own path, then each argument.
const QByteArray kRecordingScript =
    "#!/bin/sh\n"
    "printf 'script=[%s]\\n' \"$0\"\n"
    "printf 'count=%s\\n' \"$#\"\n"
    "for argument in \"$@\"; do printf 'argument=[%s]\\n' \"$argument\"; done\n";

// Reports its whole environment, one variable a line.
const QByteArray kEnvironmentScript = "#!/bin/sh\n/usr/bin/tr '\\0' '\\n' < /proc/$$/environ\n";

// Makes the parent folders first, so a test may name a path in a folder or bundle that does not
// exist yet. A file that cannot be written whole ends the entire test program, not just the
// running test.
void writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
  QDir().mkpath(platform::stringByDeletingLastPathComponent(path));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    qFatal("cannot write %s", qPrintable(path));
  // Records that run their script directly need the execute bit; those that go through sh do
  // without it.
  if (executable) file.setPermissions(file.permissions() | QFile::ExeOwner);
}

// The marker keeps a missing file apart from an empty one when a comparison fails.
QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Lines of printable text, as a compiler writes them.
QByteArray textOfSize(qsizetype size, char first) {
  // The loop sets each byte, so none stays uninitialized. Every 64th byte is a newline, which
  // makes lines of 63 letters; the others run through 26 letters from first, so with 'a' index 27
  // is 'b'.
  QByteArray bytes(size, Qt::Uninitialized);
  for (qsizetype i = 0; i < size; ++i)
    bytes[i] = i % 64 == 63 ? '\n' : static_cast<char>(first + i % 26);
  return bytes;
}

// Set by the signal that a running job sends: the cursor shown at that moment.
volatile sig_atomic_t cursorWhileRunning = -1;
// A signal handler gets no argument of the test's own, so the path reaches it through this global.
// It must be set before the signal can arrive and stay valid until the job has ended.
const char* acknowledgementPath = nullptr;

// Runs as the SIGUSR1 handler. No override cursor counts as the arrow. Opening the FIFO for
// writing waits until the job has opened it for reading, so the job is still running when the
// cursor is looked at.
void recordCursor(int) {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  cursorWhileRunning = cursor ? cursor->shape() : Qt::ArrowCursor;
  // Lets the job go on only once the cursor has been looked at.
  const int fifo = open(acknowledgementPath, O_WRONLY);
  if (fifo >= 0) {
    // -2 is no cursor shape and differs from the starting -1, so a failed write shows up as itself
    // in the test's comparison.
    if (write(fifo, "\n", 1) < 0) cursorWhileRunning = -2;
    close(fifo);
  }
}

}  // namespace

// Drives one instance of the program's interface through all the tests. A test chooses a record,
// sets the source, presses compile and then looks at the view, the window title and the files. The
// compile returns to the test only after the job has ended, so whatever must happen during a run
// is handed over beforehand, to a WhileRunning or a signal handler.
class CompileRunTest : public QObject {
  Q_OBJECT

  platform::LoadedInterface interface_;
  // Null until initTestCase finds it, then shared by all tests: what one leaves in the controller
  // the next one meets, unless init resets it.
  TambrelCtrl* ctrl_ = nullptr;
  // Shared by all tests and rows, so a file of an earlier row is still there for a later one. It
  // is deleted with the test object.
  QTemporaryDir dir_;

  QString path(const QString& name) const { return dir_.filePath(name); }
  QString bundle() const { return path(QStringLiteral("Tool.app")); }
  // The whole text of the result view, not the file or the editor.
  QString result() const { return ctrl_->text.textStorage().string(); }

  // Built-in scripts, and user records with absolute 0, are looked for from this path.
  void useBundle(const QString& bundlePath) {
    platform::Bundle::setMainBundlePathForTesting(bundlePath);
  }

  // Without user records the popup's first entries are the built-ins: 0 is ppmckc, 1 is DMCconv.
  // The popup is rebuilt before selecting, since it does not follow configs by itself.
  void chooseBuiltIn(int position) {
    ctrl_->configs->clear();
    ctrl_->createMainPop();
    ctrl_->mainPopup.selectItemAtIndex(position);
  }

  // The only user record stands at index 2, after the built-ins at 0 and 1.
  void chooseUserRecord(const ConfigDict& record) {
    ctrl_->configs->assign({record});
    ctrl_->createMainPop();
    ctrl_->mainPopup.selectItemAtIndex(2);
  }

  // A user record that runs this script directly, by its absolute path.
  void chooseScript(const QByteArray& body) {
    // Each call overwrites the same file, so only the body given last can run.
    const QString script = path(QStringLiteral("scripts/run.sh"));
    writeFile(script, "#!/bin/sh\n" + body, true);
    // useSH 0 and absolute 1: the script is started by its own path, which is why it needs both
    // the execute bit and the #! line.
    chooseUserRecord(ConfigDict(QStringLiteral("mine"), script, QString(), 0, 1));
  }

  // Touches only the controller, not the disk. The file comes to hold editorText when a compile
  // with reload off saves it.
  void setSource(const QString& sourcePath, const QByteArray& editorText = "; song\n") {
    ctrl_->name_file = sourcePath;
    ctrl_->editText.textStorage().setString(QString::fromUtf8(editorText));
  }

  QPushButton* compileButton() const {
    return ctrl_->mainWin.widget()->findChild<QPushButton*>(QStringLiteral("compileButton"));
  }

  // The click returns once the run is over, with events handled meanwhile, so a test may check the
  // result on the next line.
  void pressCompile() { compileButton()->click(); }

  QString editorText() const { return ctrl_->editText.textStorage().string(); }
  QWidget* resultWindow() const { return ctrl_->resultWin.widget(); }

  // The person stops a running compile: by its Stop button, by its key, or by
  // closing the result window.
  void stopTheCompile(const QString& how) {
    // Any other word than these two closes the window. Escape and the close go to the native
    // window's QWindow, where the window system's own events arrive.
    if (how == QLatin1String("button")) {
      QTest::mouseClick(ctrl_->stopButton.widget(), Qt::LeftButton);
    } else if (how == QLatin1String("escape")) {
      QTest::keyClick(resultWindow()->windowHandle(), Qt::Key_Escape);
    } else {
      resultWindow()->windowHandle()->close();
    }
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    // Bare source names resolve here, for the job as for the program.
    QVERIFY(QDir::setCurrent(dir_.path()));
    interface_ = testing::startProgramInterface();
    ctrl_ = testing::controllerOf(interface_);
    // A failure in initTestCase makes QtTest skip the tests, so none of them runs with a null
    // controller.
    QVERIFY(ctrl_);
  }

  // Runs before each data row as well as each test. The chosen record and the result view's text
  // are not reset, so a test must choose its own record and, where it matters, set the old text.
  void init() {
    useBundle(bundle());
    ctrl_->prefReloadCheck.setIntValue(0);
    ctrl_->prefPCMdir.setStringValue(QString());
    setSource(path(QStringLiteral("song.mml")));
  }

  void theCommandTextQuotesEachPathAsOneWord_data() {
    QTest::addColumn<int>("builtIn");  // the built-in record's position, or -1 for the user record
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("useSH");
    QTest::addColumn<int>("absolute");
    QTest::addColumn<QString>("sourcePath");
    QTest::addColumn<QString>("command");
    QTest::newRow("ppmckc in /Applications/Tool.app")
        << 0 << QString() << 0 << 0 << "/Users/me/song.mml"
        << "sh '/Applications/Tool.app" + testing::kMakensfInBundle + "' '/Users/me/song.mml'";
    // The name is appended to the bundle path without a slash: Tool.app and run.sh make
    // Tool.apprun.sh. A record meant for a file inside the bundle has to bring its own slash, as
    // "/Contents/tool.sh" does in the next test's rows.
    QTest::newRow("bundle-relative name glued onto the bundle")
        << -1 << "run.sh" << 1 << 0 << "/Users/me/song.mml"
        << "sh '/Applications/Tool.apprun.sh' '/Users/me/song.mml'";
    QTest::newRow("absolute script without sh")
        << -1 << "/opt/run.sh" << 0 << 1 << "/Users/me/song.mml"
        << "'/opt/run.sh' '/Users/me/song.mml'";
    // Nothing can be escaped inside single quotes in a shell, so each quote ends the quoted part,
    // stands escaped on its own, and opens a new part. The end of the source path, a'.mml, becomes
    // a'\''.mml within its quotes, and sh joins the pieces into one word again.
    QTest::newRow("single quotes closed, escaped and reopened")
        << -1 << "/o'pt/run.sh" << 0 << 1 << "/it's/a'.mml"
        << "'/o'\\''pt/run.sh' '/it'\\''s/a'\\''.mml'";
  }

  // Nothing is started here: the text is built from the record and paths alone, so neither the
  // bundle nor the scripts need to exist.
  void theCommandTextQuotesEachPathAsOneWord() {
    QFETCH(int, builtIn);
    QFETCH(QString, fileName);
    QFETCH(int, useSH);
    QFETCH(int, absolute);
    QFETCH(QString, sourcePath);
    QFETCH(QString, command);
    const ConfigDict record =
        builtIn >= 0 ? (*ctrl_->base_configs)[builtIn]
                     : ConfigDict(QStringLiteral("u"), fileName, QString(), useSH, absolute);
    const QString script = scriptPath(record, QStringLiteral("/Applications/Tool.app"));
    QCOMPARE(commandText(record, script, sourcePath), command);
  }

  void theScriptGetsTheSourcePathAsItsOneArgument_data() {
    QTest::addColumn<QString>("bundlePath");
    QTest::addColumn<int>("builtIn");  // the built-in record's position, or -1 for the user record
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("useSH");
    QTest::addColumn<int>("absolute");
    QTest::addColumn<QString>("sourcePath");
    QTest::addColumn<QString>("script");  // where the script that should run lies
    const QString plain = bundle();
    // kAwkward contains no slash, so it makes a single folder or file name, with spaces, quotes
    // and a newline in it.
    const QString awkward = path(kAwkward + QStringLiteral(".app"));
    const QString song = path(QStringLiteral("song.mml"));
    const QString awkwardSong = path(kAwkward + '/' + kAwkward + QStringLiteral(".mml"));
    const QString userScript = path(kAwkward + QStringLiteral("/tool's $x.sh"));
    QTest::newRow("ppmckc built-in")
        << plain << 0 << QString() << 0 << 0 << song << plain + testing::kMakensfInBundle;
    QTest::newRow("DMCconv built-in")
        << plain << 1 << QString() << 0 << 0 << song << plain + testing::kDmcconvScriptInBundle;
    QTest::newRow("built-in, shell characters in bundle and source paths")
        << awkward << 0 << QString() << 0 << 0 << awkwardSong
        << awkward + testing::kMakensfInBundle;
    QTest::newRow("user, bundle-relative glued on, through sh")
        << plain << -1 << "run.sh" << 1 << 0 << song << plain + "run.sh";
    QTest::newRow("user, bundle-relative glued on, run directly")
        << plain << -1 << "run.sh" << 0 << 0 << song << plain + "run.sh";
    QTest::newRow("user, bundle-relative in an awkward bundle, run directly")
        << awkward << -1 << "/Contents/tool.sh" << 0 << 0 << awkwardSong
        << awkward + "/Contents/tool.sh";
    QTest::newRow("user, absolute, through sh")
        << plain << -1 << userScript << 1 << 1 << awkwardSong << userScript;
    QTest::newRow("user, absolute, run directly")
        << plain << -1 << userScript << 0 << 1 << awkwardSong << userScript;
    // The script's path comes before the source, so sh takes "-song.mml" as the script's argument,
    // not as an option for itself. The bare name is saved in the temporary folder, which
    // initTestCase made current.
    QTest::newRow("bare source name with a leading dash, through sh")
        << plain << 0 << QString() << 0 << 0 << "-song.mml" << plain + testing::kMakensfInBundle;
    QTest::newRow("bare source name with a leading dash, run directly")
        << plain << -1 << userScript << 0 << 1 << "-n" << userScript;
  }

  void theScriptGetsTheSourcePathAsItsOneArgument() {
    QFETCH(QString, bundlePath);
    QFETCH(int, builtIn);
    QFETCH(QString, fileName);
    QFETCH(int, useSH);
    QFETCH(int, absolute);
    QFETCH(QString, sourcePath);
    QFETCH(QString, script);
    // Executable in every row, so that the row's useSH alone decides whether sh is put in front.
    writeFile(script, kRecordingScript, true);
    useBundle(bundlePath);
    if (builtIn >= 0) {
      chooseBuiltIn(builtIn);
    } else {
      chooseUserRecord(ConfigDict(QStringLiteral("mine"), fileName, QString(), useSH, absolute));
    }
    // The compile saves the editor's text to the source path, so its folder must exist. A bare
    // name needs none.
    if (sourcePath.startsWith('/'))
      QDir().mkpath(platform::stringByDeletingLastPathComponent(sourcePath));
    setSource(sourcePath);

    pressCompile();

    // A count of 1 shows that spaces and newlines did not split the path, and the brackets show
    // that nothing was trimmed from its ends. The script line proves which file ran.
    QCOMPARE(result(), "script=[" + script + "]\ncount=1\nargument=[" + sourcePath + "]\n");
  }

  void theJobsEnvironmentIsPcmIncludeAlone_data() {
    QTest::addColumn<bool>("builtIn");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("recordsOwn");
    QTest::newRow("the field's text") << false << "/samples/drums" << QString();
    QTest::newRow("an empty field gives an empty variable") << false << QString() << QString();
    QTest::newRow("the field, not the chosen record's own directory") << false << "/from/the/field"
                                                                      << "/from/the/record";
    QTest::newRow("a built-in record takes the field too") << true << "/shown/for/A" << QString();
    QTest::newRow("non-ascii and shell characters") << false << kAwkward << QString();
  }

  void theJobsEnvironmentIsPcmIncludeAlone() {
    QFETCH(bool, builtIn);
    QFETCH(QString, field);
    QFETCH(QString, recordsOwn);
    if (builtIn) {
      // Written without the execute bit, which is enough because a built-in record runs through
      // sh.
      writeFile(bundle() + testing::kMakensfInBundle, kEnvironmentScript);
      chooseBuiltIn(0);
    } else {
      const QString script = path(QStringLiteral("scripts/environment.sh"));
      writeFile(script, kEnvironmentScript);
      // The third argument is the record's own sample folder. When it is given, it must not appear
      // in the job's environment; only the field's text may.
      chooseUserRecord(ConfigDict(QStringLiteral("env"), script, recordsOwn, 1, 1));
    }
    ctrl_->prefPCMdir.setStringValue(field);

    pressCompile();

    // The shell adds PWD of its own for what it starts; nothing of the
    // program's environment (HOME, QT_QPA_PLATFORM...) reaches the script.
    QStringList variables = result().split('\n', Qt::SkipEmptyParts);
    variables.sort();
    // kAwkward contains a newline, so its variable spreads over two lines of the script's output.
    // Splitting and sorting the expected text in the same way lets both sides match, whatever
    // order the variables come in.
    QStringList expected = QString("PCM_INCLUDE=" + field).split('\n', Qt::SkipEmptyParts);
    expected << "PWD=" + QDir::currentPath();
    expected.sort();
    QCOMPARE(variables, expected);
  }

  void theSourceIsSavedOrReloadedFirst_data() {
    QTest::addColumn<int>("reload");
    QTest::addColumn<QByteArray>("seen");  // by the script, in the file and in the editor
    QTest::newRow("reload off: the editor's text is written") << 0 << QByteArray("in editor\n");
    QTest::newRow("reload on: the file is read back") << 1 << QByteArray("on disk\n");
  }

  // The file and the editor start with different texts, so the one that ends up in both tells
  // which way the copy went.
  void theSourceIsSavedOrReloadedFirst() {
    QFETCH(int, reload);
    QFETCH(QByteArray, seen);
    const QString source = path(QStringLiteral("song.mml"));
    writeFile(source, "on disk\n");
    setSource(source, "in editor\n");
    ctrl_->prefReloadCheck.setIntValue(reload);
    // The script prints the file as it is during the run, which shows that saving or reloading
    // came before the script's start.
    chooseScript("/bin/cat \"$1\"\n");

    pressCompile();

    QCOMPARE(result(), QString::fromUtf8(seen));
    QCOMPARE(readFile(source), seen);
    QCOMPARE(ctrl_->editText.textStorage().string(), QString::fromUtf8(seen));
  }

  void withNoSourcePathNothingHappens() {
    const QString marker = path(QStringLiteral("ran"));
    // A record that could run is chosen, so the missing source path is the only thing that holds
    // the compile back. The script would leave the marker file if it ran.
    chooseScript("/bin/touch '" + marker.toUtf8() + "'\n");
    ctrl_->resultWin.orderOut();
    ctrl_->text.textStorage().setString(QStringLiteral("last run"));
    ctrl_->name_file.reset();

    pressCompile();

    QVERIFY(!ctrl_->resultWin.isVisible());
    QCOMPARE(result(), QStringLiteral("last run"));
    QVERIFY(!QFile::exists(marker));
  }

  void withNoConfigurationChosenTheViewIsLeftEmpty() {
    const QString marker = path(QStringLiteral("ran"));
    chooseScript("/bin/touch '" + marker.toUtf8() + "'\n");
    // -1 clears the popup's selection, although a runnable record is still in the list.
    ctrl_->mainPopup.selectItemAtIndex(-1);
    ctrl_->resultWin.orderOut();
    ctrl_->text.textStorage().setString(QStringLiteral("last run"));
    setSource(path(QStringLiteral("song.mml")), "saved anyway\n");

    pressCompile();

    // Unlike a compile without a source path, this one goes part of the way: the window comes up,
    // the old text is cleared and the source is saved, but no script starts.
    QVERIFY(ctrl_->resultWin.isVisible());
    QCOMPARE(result(), QString());
    QVERIFY(!QFile::exists(marker));
    QCOMPARE(readFile(path(QStringLiteral("song.mml"))), QByteArray("saved anyway\n"));
  }

  void theViewShowsFailureTextThenErrorThenOutput_data() {
    QTest::addColumn<QByteArray>("error");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<bool>("errorWrittenFirst");
    QTest::addColumn<QString>("shown");
    // 8 MB is far more than a pipe holds. If the program read one pipe to its end before turning
    // to the other, the script would block on the full one and neither side would go on. The size
    // is a multiple of 64, so the text ends with a newline and "done" starts a line of its own.
    const QByteArray eight = textOfSize(8 * 1024 * 1024, 'a');
    const QByteArray other = textOfSize(8 * 1024 * 1024, 'A');
    QTest::newRow("8 MB of error before any output")
        << eight << QByteArray("done\n") << true << QString::fromLatin1(eight + "done\n");
    QTest::newRow("8 MB of output before any error")
        << QByteArray("warn\n") << other << false << QString::fromLatin1("warn\n" + other);
    QTest::newRow("output only") << QByteArray() << QByteArray("ok\n") << false
                                 << QStringLiteral("ok\n");
    QTest::newRow("error only") << QByteArray("bad\n") << QByteArray() << true
                                << QStringLiteral("bad\n");
    // The four bytes are not valid UTF-8, but as Shift JIS they are two letters, 82 A0 and 82 A2.
    // Such output is decoded without any failure text.
    QTest::newRow("shift jis output") << QByteArray() << QByteArray("\x82\xa0\x82\xa2\n") << false
                                      << QStringLiteral("\u3042\u3044\n");
    // Output valid in neither encoding follows the failure text with U+FFFD
    // for what is not UTF-8, so that what the script said still shows.
    QTest::newRow("output valid in neither, no error")
        << QByteArray() << QByteArray("\xff\xfe") << false
        << QStringLiteral("error : invalid string\ufffd\ufffd");
    // The failure text has no newline of its own, so the error text follows on the same line. Each
    // of the two undecodable bytes shows as one U+FFFD.
    QTest::newRow("output valid in neither, with error")
        << QByteArray("bad\n") << QByteArray("\xff\xfe") << true
        << QStringLiteral("error : invalid stringbad\n\ufffd\ufffd");
    // A single byte that fits neither encoding brings up the failure text for the whole output,
    // while the readable rest still shows.
    QTest::newRow("one stray byte in readable output")
        << QByteArray() << QByteArray("song.mml:3:1: error: x\n\xa0 warning\n") << false
        << QStringLiteral("error : invalid stringsong.mml:3:1: error: x\n\ufffd warning\n");
    // The length 12 is given because a QByteArray made from the bare literal would stop at the
    // zero. Only the error text is cut there; the output still follows it.
    QTest::newRow("error ends at a zero byte")
        << QByteArray("before\0after", 12) << QByteArray("out") << true
        << QStringLiteral("beforeout");
    QTest::newRow("nothing written") << QByteArray() << QByteArray() << false << QString();
  }

  void theViewShowsFailureTextThenErrorThenOutput() {
    QFETCH(QByteArray, error);
    QFETCH(QByteArray, output);
    QFETCH(bool, errorWrittenFirst);
    QFETCH(QString, shown);
    const QByteArray errorFile = path(QStringLiteral("error.bytes")).toUtf8();
    const QByteArray outputFile = path(QStringLiteral("output.bytes")).toUtf8();
    // The bytes go through files and cat, so neither the shell nor printf can change them on the
    // way.
    writeFile(errorFile, error);
    writeFile(outputFile, output);
    const QByteArray writeError = "/bin/cat '" + errorFile + "' >&2\n";
    const QByteArray writeOutput = "/bin/cat '" + outputFile + "'\n";
    // The order of writing varies from row to row, but the error text is expected first in the
    // view each time.
    chooseScript(errorWrittenFirst ? writeError + writeOutput : writeOutput + writeError);

    pressCompile();

    // Compares sizes first and the texts only as true or false, so a mismatch does not print
    // megabytes.
    QCOMPARE(result().size(), shown.size());
    QVERIFY(result() == shown);
  }

  void theTextIsSetInMonacoOrTheFixedWidthFont() {
    chooseScript("echo text\n");
    // Starts from another font and size, so that the check passes only if the compile itself sets
    // them.
    ctrl_->text.widget()->setFont(QFont(QStringLiteral("Sans"), 20));

    pressCompile();

    const QFont font = ctrl_->text.widget()->font();
    const QString family = QFontDatabase::hasFamily(QStringLiteral("Monaco"))
                               ? QStringLiteral("Monaco")
                               : QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    QCOMPARE(font.family(), family);
    QCOMPARE(font.pointSizeF(), 10.0);
  }

  void theCompileCommandRunsTheSameCompile() {
    chooseScript("echo from the menu\n");
    auto* window = ctrl_->mainWin.widget();
    window->findChild<QAction*>(QStringLiteral("compileCommand"))->trigger();
    QCOMPARE(result(), QStringLiteral("from the menu\n"));
  }

  void theBusyCursorShowsWhileTheJobRuns() {
    // Must live until the run is over, because acknowledgementPath points into it.
    const QByteArray fifo = path(QStringLiteral("acknowledge")).toUtf8();
    QCOMPARE(mkfifo(fifo.constData(), 0600), 0);
    acknowledgementPath = fifo.constData();
    struct sigaction recording {};
    struct sigaction previous {};
    recording.sa_handler = recordCursor;
    sigemptyset(&recording.sa_mask);
    QCOMPARE(sigaction(SIGUSR1, &recording, &previous), 0);
    // The job signals this process and then blocks in read until recordCursor writes a newline
    // into the FIFO. That keeps it running while the cursor is looked at.
    chooseScript("kill -USR1 " + QByteArray::number(getpid()) + "; read done < '" + fifo + "'\n");

    pressCompile();

    // Puts the former handler back before the first check, since a failed check leaves the
    // function at once.
    sigaction(SIGUSR1, &previous, nullptr);
    QCOMPARE(int{cursorWhileRunning}, int{Qt::WaitCursor});
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  }

  void aShellThatCannotStartIsReportedInTheView() {
    chooseScript("echo never\n");
    // Reloading opens the source only for reading, then room for one pipe of two.
    ctrl_->prefReloadCheck.setIntValue(1);
    {
      // Each pipe takes two descriptors, so three are enough for the first pipe but not for the
      // second. The limit ends with this block, before anything is checked.
      const testing::DescriptorLimit limit(3);
      pressCompile();
    }
    QCOMPARE(result(), QStringLiteral("error : cannot start /bin/sh: Too many open files"));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  }

  void aThousandCompilesLeaveNoJobAndNoDescriptorBehind() {
    // Writes to both streams, so each run uses both of its pipes.
    chooseScript("echo warning >&2; echo done\n");
    // Earlier tests' jobs may still be exiting under load: the count starts
    // from a program that holds none of them.
    platform::JobReaper::sweep();
    QTRY_COMPARE_WITH_TIMEOUT(platform::JobReaper::pendingCount(), 0, 60000);
    // The state to compare with at the end, taken only after earlier jobs are gone; otherwise
    // their descriptors would count as belonging here.
    const QMap<int, QString> descriptors = testing::openDescriptorTargets();
    // Open now and not before, or open on something else: left behind. One
    // that closes meanwhile (an idle thread's wakeup, under load) is none.
    const auto leftBehind = [&descriptors] {
      QStringList left;
      const QMap<int, QString> now = testing::openDescriptorTargets();
      for (auto open = now.cbegin(); open != now.cend(); ++open) {
        // A number that was not open before has no entry and gives a default string, so new
        // descriptors and reused ones that lead elsewhere are both listed.
        if (descriptors.value(open.key()) != open.value()) {
          left << QStringLiteral("%1 %2").arg(open.key()).arg(open.value());
        }
      }
      return left;
    };
    QCOMPARE(testing::childStates(), QStringList());

    for (int run = 0; run < 1000; ++run) {
      pressCompile();
      // Stops at the first wrong run and shows what it displayed.
      if (result() != QStringLiteral("warning\ndone\n")) QFAIL(qPrintable(result()));
    }

    // Jobs still exiting at the end of their run are reaped as they end.
    QTRY_COMPARE_WITH_TIMEOUT(platform::JobReaper::pendingCount(), 0, 60000);
    // Looked at once, without waiting, so it has to come after the reaper's count has reached 0.
    QCOMPARE(testing::childStates(), QStringList());
    QTRY_COMPARE_WITH_TIMEOUT(leftBehind(), QStringList(), 60000);
  }

  // What a script writes shows while it runs, as UTF-8; once it ends the
  // view holds the final text: error text first, Shift JIS decoded, the
  // failure text first for output that is neither.
  void theOutputShowsAsItArrivesThenAsTheFinalText_data() {
    QTest::addColumn<QByteArray>("before");  // what the script writes before it waits
    QTest::addColumn<QString>("whileWaiting");
    QTest::addColumn<QByteArray>("after");  // what it writes once the person lets it go on
    QTest::addColumn<QString>("atTheEnd");
    QTest::newRow("output, then more")
        << QByteArray("printf 'compiling...\\n'\n") << "compiling...\n"
        << QByteArray("printf 'song.nsf: 4096 bytes\\n'\n")
        << "compiling...\nsong.nsf: 4096 bytes\n";
    // The error arrives second and yet stands first at the end: the final text replaces the live
    // one and is not just added to it.
    QTest::newRow("output, then an error")
        << QByteArray("printf 'compiling...\\n'\n") << "compiling...\n"
        << QByteArray("printf 'song.mml:1:1: error: x\\n' >&2\n")
        << "song.mml:1:1: error: x\ncompiling...\n";
    // Octal 202 240 is the byte pair 82 A0. Read as UTF-8 during the run, each byte is invalid and
    // shows as U+FFFD; once the script has ended, the pair is decoded as Shift JIS into one
    // letter.
    QTest::newRow("shift jis output")
        << QByteArray("printf '\\202\\240\\n'\n") << QStringLiteral("\ufffd\ufffd\n")
        << QByteArray("printf '\\202\\242\\n'\n") << QStringLiteral("\u3042\n\u3044\n");
    // Octal 377 is the byte FF. The failure text appears only at the end, when the whole output
    // has been judged.
    QTest::newRow("output valid in neither")
        << QByteArray("printf 'ok\\377\\n'\n") << QStringLiteral("ok\ufffd\n")
        << QByteArray("printf 'end\\n'\n")
        << QStringLiteral("error : invalid stringok\ufffd\nend\n");
  }

  void theOutputShowsAsItArrivesThenAsTheFinalText() {
    QFETCH(QByteArray, before);
    QFETCH(QString, whileWaiting);
    QFETCH(QByteArray, after);
    QFETCH(QString, atTheEnd);
    const QByteArray goOn = path(QStringLiteral("go-on")).toUtf8();
    // An earlier row leaves its FIFO in the shared folder, and mkfifo fails on a path that exists.
    QFile::remove(QString::fromUtf8(goOn));
    QCOMPARE(mkfifo(goOn.constData(), 0600), 0);
    // The script stops at read until the person writes a line, so the live text can be looked at
    // for as long as that takes.
    chooseScript(before + "read line < '" + goOn + "'\n" + after);
    QString title;
    // Acts as soon as the view shows exactly the text written so far. The title is kept in a
    // variable, to be checked when the run is over.
    testing::WhileRunning person({{[&] { return result() == whileWaiting; },
                                   [&] {
                                     title = ctrl_->resultWin.title();
                                     QFile fifo(QString::fromUtf8(goOn));
                                     if (fifo.open(QIODevice::WriteOnly)) fifo.write("\n");
                                   }}});

    pressCompile();

    // Comes first because the title means nothing if the person never acted.
    QVERIFY(person.done());
    QCOMPARE(title, QStringLiteral("Compile output — running"));
    QCOMPARE(result(), atTheEnd);
    QCOMPARE(ctrl_->resultWin.title(), QStringLiteral("Compile output — finished"));
  }

  // A script that never ends: what it writes shows, the rest of the program
  // takes no input (no typing, no second compile) until the person stops it,
  // and then the job is gone and the program takes input again.
  void aScriptThatNeverEndsRunsUntilThePersonStopsIt_data() {
    QTest::addColumn<QByteArray>("rest");  // what the script does after its first line
    QTest::addColumn<QString>("stop");
    // exec puts sleep in place of the script's shell under the same process id, so the id in the
    // pid file is the one to kill at the end.
    const QByteArray waits = "exec sleep 100000\n";
    QTest::newRow("waiting, the Stop button") << waits << "button";
    QTest::newRow("waiting, Escape") << waits << "escape";
    QTest::newRow("waiting, the result window closed") << waits << "close";
    // yes never stops writing, so this row also checks that a click gets through while output
    // keeps pouring in.
    QTest::newRow("writing without end, the Stop button") << QByteArray("exec yes\n") << "button";
  }

  void aScriptThatNeverEndsRunsUntilThePersonStopsIt() {
    QFETCH(QByteArray, rest);
    QFETCH(QString, stop);
    const QString starts = path(QStringLiteral("starts"));
    const QString pidFile = path(QStringLiteral("never-ends.pid"));
    // The script appends to this file, so what an earlier row left would be counted as another
    // start.
    QFile::remove(starts);
    // Each start adds a line, which is how a second compile would show. $$ is the id of the
    // script's shell, and the program it turns into with exec keeps it.
    chooseScript("echo started >> '" + starts.toUtf8() + "'\necho $$ > '" + pidFile.toUtf8() +
                 "'\necho 'first line'\n" + rest);
    const QString song = editorText();
    // Holds what is seen during the run. The checks wait until after it, because a failed check
    // inside the callback would only leave the callback and not stop the job.
    struct {
      QString title;
      bool stopEnabled = false;
      int cursor = -1;
      QString editor;
    } whileRunning;
    testing::WhileRunning person({
        {[&] {
           // Tests only the beginning, since yes may have added lines already. The result window
           // must be active as well before keys are sent.
           return result().startsWith(QStringLiteral("first line\n")) &&
                  QApplication::activeWindow() == resultWindow();
         },
         [&] {
           whileRunning.title = ctrl_->resultWin.title();
           whileRunning.stopEnabled = ctrl_->stopButton.isEnabled();
           whileRunning.cursor = QGuiApplication::overrideCursor()->shape();
           // Three inputs that must come to nothing: the typing must not reach the editor, and
           // neither the click nor Ctrl+B may start a second script.
           QTest::keyClicks(ctrl_->editText.widget(), QStringLiteral("typed"));
           QTest::mouseClick(compileButton(), Qt::LeftButton);
           QTest::keyClick(resultWindow()->windowHandle(), Qt::Key_B, Qt::ControlModifier);
           whileRunning.editor = editorText();
           // Must come last, as it ends the job that the steps above need to be running.
           stopTheCompile(stop);
         }},
    });

    pressCompile();

    QVERIFY(person.done());
    QCOMPARE(whileRunning.title, QStringLiteral("Compile output — running"));
    QVERIFY(whileRunning.stopEnabled);
    // By now the cursor is BusyCursor, while the test whose job signals at its very start expects
    // WaitCursor.
    QCOMPARE(whileRunning.cursor, int{Qt::BusyCursor});
    QCOMPARE(whileRunning.editor, song);
    // Exactly one line, so neither the click nor the key started the script again.
    QCOMPARE(readFile(starts), QByteArray("started\n"));
    QCOMPARE(ctrl_->resultWin.title(), QStringLiteral("Compile output — stopped"));
    // Shows at most 80 characters on failure, because the text from yes can be very long.
    QVERIFY2(result().startsWith(QStringLiteral("first line\n")), qPrintable(result().left(80)));
    QVERIFY(!ctrl_->stopButton.isEnabled());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(platform::JobReaper::pendingCount(), 0, 60000);
    QCOMPARE(testing::childStates(), QStringList());
    // Only closing the window hides it; after the button or Escape it stays up with the output.
    QTRY_COMPARE(ctrl_->resultWin.isVisible(), stop != QLatin1String("close"));
    // The same typing that was ignored during the run must now reach the editor.
    QTest::keyClicks(ctrl_->editText.widget(), QStringLiteral("typed"));
    QVERIFY(editorText().contains(QStringLiteral("typed")));
    // What the script ran last outlives the stopped job's shell, as it would
    // outlive any shell: it is this test's to end.
    ::kill(readFile(pidFile).trimmed().toInt(), SIGKILL);
  }

  void theTitleTellsHowTheCompileEnded_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("title");
    QTest::newRow("exit status 0") << QByteArray("echo done\n") << "Compile output — finished";
    QTest::newRow("a failure status")
        << QByteArray("echo failed >&2\nexit 3\n") << "Compile output — exit status 3";
    // The script's parent is the shell that the program started. Killing that one, and not the
    // script itself, makes the job end by signal 9.
    QTest::newRow("the job's shell killed")
        << QByteArray("kill -KILL $PPID\n") << "Compile output — killed by signal 9";
  }

  void theTitleTellsHowTheCompileEnded() {
    QFETCH(QByteArray, body);
    QFETCH(QString, title);
    chooseScript(body);
    pressCompile();
    QCOMPARE(ctrl_->resultWin.title(), title);
  }

  // A message about a song deep in folders wraps in the result view, so that
  // it shows whole, and a click on its last line still goes to its place.
  void aLongMessageWrapsAndItsLinkStillWorks() {
    // One folder name of 160 letters makes the message too long for a single line of the view.
    const QString folder = path(QString(160, QLatin1Char('d')));
    QVERIFY(QDir().mkpath(folder));
    setSource(folder + QStringLiteral("/song.mml"), "A c d e\nB c d e f g\n");
    chooseScript("printf '%s:2:5: error: unknown command\\n' \"$1\" >&2\n");

    pressCompile();

    // The lines are measured against the view's real width, so the window has to be on screen
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(resultWindow()));
    QPlainTextEdit* view = ctrl_->text.widget();
    const QTextBlock message = view->document()->firstBlock();
    QCOMPARE(message.text(), *ctrl_->name_file + QStringLiteral(":2:5: error: unknown command"));
    QTRY_VERIFY(message.layout()->lineCount() > 1);
    for (int line = 0; line < message.layout()->lineCount(); ++line) {
      // No wrapped line may be wider than the visible area, or part of the message would be cut
      // off.
      QVERIFY(message.layout()->lineAt(line).naturalTextWidth() <= view->viewport()->width());
    }
    const QTextLine lastLine = message.layout()->lineAt(message.layout()->lineCount() - 1);
    QTextCursor onLastLine(message);
    // One character into the last wrapped line, so that the click lands on the text of the message
    // and not at its edge.
    onLastLine.setPosition(message.position() + lastLine.textStart() + 1);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cursorRect(onLastLine).center());
    QCOMPARE(ctrl_->editText.widget()->textCursor().position(), 12);
  }

  // An output long enough to show in several pieces while it arrives: its
  // messages show as links wherever the person scrolls to, in the first
  // piece as in the last.
  void aLongOutputsMessagesAreLinksWhereverThePersonLooks() {
    const QByteArray goOn = path(QStringLiteral("go-on")).toUtf8();
    QFile::remove(QString::fromUtf8(goOn));
    QCOMPARE(mkfifo(goOn.constData(), 0600), 0);
    constexpr int kLines = 60000;
    chooseScript("seq 1 " + QByteArray::number(kLines) +
                 " | sed 's/^/song.mml:1:1: warning: note /'\nread line < '" + goOn + "'\n");
    QTextDocument* document = ctrl_->text.widget()->document();
    // Each of the 60000 lines ends with a newline, which leaves an empty block after the last. The
    // count exceeds kLines only when all the lines have arrived.
    testing::WhileRunning person({{[&] { return document->blockCount() > kLines; },
                                   [&] {
                                     QFile fifo(QString::fromUtf8(goOn));
                                     if (fifo.open(QIODevice::WriteOnly)) fifo.write("\n");
                                   }}});

    pressCompile();

    QVERIFY(person.done());
    for (const int line : {kLines / 8, kLines / 2, kLines - 10}) {
      const QTextBlock block = document->findBlockByNumber(line);
      ctrl_->text.widget()->setTextCursor(QTextCursor(block));
      ctrl_->text.widget()->centerCursor();
      // Waits, because the formats that mark a message may be set only some time after its line
      // has scrolled into view.
      QTRY_VERIFY2(block.layout() != nullptr && !block.layout()->formats().isEmpty(),
                   qPrintable(block.text()));
    }
  }

  // However the result window was left, it comes up whole on the screen:
  // beside the main window when there is room.
  void theResultWindowComesUpWholeOnTheScreen_data() {
    QTest::addColumn<QRect>("mainWindow");
    QTest::addColumn<QRect>("resultWindow");  // where it was left
    // Rows are worked out from the real screen and the main window as it stands, so they hold for
    // any screen size.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect mainWindow = ctrl_->mainWin.widget()->geometry();
    const QSize size(400, 300);
    // Taking away QPoint(100, -50) moves 100 left and 50 down from the corner, so about 300 of the
    // window's 400 columns lie beyond the right edge.
    QTest::newRow("left partly off to the right")
        << mainWindow << QRect(area.topRight() - QPoint(100, -50), size);
    // 10 to the right and 50 up from the corner, which leaves about 250 of the 300 rows below the
    // screen.
    QTest::newRow("left partly off below")
        << mainWindow << QRect(area.bottomLeft() - QPoint(-10, 50), size);
    QTest::newRow("left partly off above and to the left")
        << mainWindow << QRect(area.topLeft() - QPoint(200, 150), size);
    // No move alone can make this one fit, so the window has to be made smaller too.
    QTest::newRow("larger than the screen")
        << mainWindow << QRect(area.topLeft(), area.size() + QSize(200, 200));
    // The small main window leaves room at its right on a wide enough screen; this row is meant
    // for the check of the place beside it.
    QTest::newRow("beside a small main window")
        << QRect(area.topLeft(), QSize(300, 300)) << QRect(area.bottomRight(), size);
  }

  void theResultWindowComesUpWholeOnTheScreen() {
    QFETCH(QRect, mainWindow);
    QFETCH(QRect, resultWindow);
    const QRect mainWas = ctrl_->mainWin.widget()->geometry();
    ctrl_->mainWin.widget()->setGeometry(mainWindow);
    ctrl_->resultWin.orderOut();
    // The row's rectangle has the same name as the helper function and hides it, hence this->.
    this->resultWindow()->setGeometry(resultWindow);
    chooseScript("echo done\n");

    pressCompile();

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // frameGeometry includes the title bar and borders, so the check covers the whole window and
    // not only its contents.
    const QRect shown = this->resultWindow()->frameGeometry();
    const QRect beside = ctrl_->mainWin.widget()->frameGeometry();
    // Restored before any check, since a failed one returns at once and the next tests use the
    // same main window.
    ctrl_->mainWin.widget()->setGeometry(mainWas);
    QVERIFY(ctrl_->resultWin.isVisible());
    QVERIFY2(area.contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                  .arg(shown.x())
                                                  .arg(shown.y())
                                                  .arg(shown.width())
                                                  .arg(shown.height())));
    // The place is fixed only if both windows fit side by side. QRect::right() is the last column
    // inside: a window from 0 with a width of 300 has right() 299, so the next one starts at 300.
    if (beside.width() + shown.width() <= area.width()) {
      QCOMPARE(shown.topLeft(), QPoint(beside.right() + 1, beside.top()));
    }
  }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so its moc output
// must be included below, or the program does not link.
QTEST_MAIN(CompileRunTest)
#include "CompileRunTest.moc"
