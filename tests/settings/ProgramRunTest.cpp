// The built program itself, run on a virtual X display and closed the way a
// window manager closes a window: it restores and stores its settings, and a
// kill at any moment of its end never leaves a half-written settings.json.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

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

namespace {

// A file that cannot be opened reads as empty, which then parses to an empty object and fails the
// comparisons below.
QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening for writing empties an older file first, and the file is closed on return, so a program
// started next finds the full content.
void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(bytes), bytes.size());
}

QJsonObject record(int n) {
  return {{"PrefConfigName", QString("config %1").arg(n)},
          {"PrefFileName", QString("/scripts/make%1.sh").arg(n)},
          {"PrefPCMDir", "/samples"},
          {"PrefUseSHFlag", n % 2},
          {"PrefAbsFlag", 1}};
}

}  // namespace

// Qt Test runs initTestCase once, init before each test and cleanupTestCase last. The tests share
// one X server, one connection to it and one home folder; each writes a settings file, launches
// the program, waits for its window, asks it to close and then reads the file again.
class ProgramRunTest : public QObject {
  Q_OBJECT

  QProcess server_;
  QByteArray display_;
  Display* x_ = nullptr;
  // Serves as HOME for the program, so its settings land here and not among the user's own.
  QTemporaryDir home_;
  QString settingsPath_;
  QString song_;

  QString program() const {
    return qEnvironmentVariable("TAMBREL_TEST_BUNDLE") + "/Contents/bin/tambrel";
  }

  // The environment starts out empty, so the program gets these five variables and nothing else
  // from the test's own surroundings. Its stderr goes straight to the test's.
  void launch(QProcess& run) {
    QProcessEnvironment environment;
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", display_);
    environment.insert("HOME", home_.path());
    environment.insert("XDG_CONFIG_HOME", home_.filePath(".config"));
    environment.insert("XDG_RUNTIME_DIR", home_.path());
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(program(), {});
    QVERIFY2(run.waitForStarted(), qPrintable(run.errorString()));
  }

  // The program's shown window, once it is on the screen.
  Window mainWindowOf(qint64 pid) {
    // Looks through the root's direct children for a viewable window with the program's process
    // id, every 10 ms for up to 3000 attempts, which is 30 s or a little more. This server has no
    // window manager to put a frame between the root and the window. The map state leaves out
    // windows that exist but are not shown.
    const Atom pidAtom = XInternAtom(x_, "_NET_WM_PID", False);
    for (int attempt = 0; attempt < 3000; ++attempt) {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned int count = 0;
      XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &count);
      Window found = 0;
      for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(x_, children[i], &attributes) ||
            attributes.map_state != IsViewable) {
          continue;
        }
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(x_, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                               &items, &after, &data) == Success &&
            data) {
          // Xlib hands out 32-bit properties as an array of long, also where a long has 64 bits,
          // so the data must be read as unsigned long and not as a 32-bit integer.
          if (items == 1 && *reinterpret_cast<unsigned long*>(data) == quint64(pid)) {
            found = children[i];
          }
          XFree(data);
        }
      }
      if (children) XFree(children);
      if (found) return found;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Zero is no window's id, so the callers test for it.
    return 0;
  }

  // What a window manager sends when the user clicks the window's close button.
  void closeAsTheWindowManagerDoes(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(x_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes to the client that created the window. The flush
    // is needed because Xlib only buffers the request, and the test goes on to wait for the
    // process without another call to X.
    XSendEvent(x_, window, False, NoEventMask, &event);
    XFlush(x_);
  }

  // Compact JSON on one line, a layout the first test counts on to tell this text from the
  // program's own.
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
    // A display of its own: Xvfb picks a free number and prints it.
    server_.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
    QVERIFY2(server_.waitForStarted(), "Xvfb does not start");
    while (!server_.canReadLine()) QVERIFY(server_.waitForReadyRead());
    // The server prints its display number as a line, so "99" with its newline becomes ":99".
    // Waiting for that line also means that the server is ready for connections.
    display_ = ":" + server_.readLine().trimmed();
    x_ = XOpenDisplay(display_.constData());
    QVERIFY2(x_, display_.constData());
  }

  void cleanupTestCase() {
    // The connection goes before the server, since Xlib ends a process that uses a connection
    // whose server is gone.
    if (x_) XCloseDisplay(x_);
    server_.terminate();
    server_.waitForFinished();
  }

  // A file left by an earlier test would upset the check that settings.json is the only one.
  void init() {
    QFile::remove(settingsPath_ + ".bad");
    QFile::remove(settingsPath_);
  }

  void aRunRestoresItsSettingsAndStoresThemAgainAsItEnds() {
    const QByteArray stored = seed(3);
    writeFile(settingsPath_, stored);
    QProcess run;
    launch(run);
    const Window window = mainWindowOf(run.processId());
    QVERIFY2(window, "the main window does not show");
    closeAsTheWindowManagerDoes(window);
    QVERIFY(run.waitForFinished());
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);

    // Written again, as the program writes it, with every value it had read.
    const QByteArray written = contents(settingsPath_);
    // Different bytes prove that the file was written anew, and equal objects that no value was
    // lost.
    QVERIFY(written != stored);
    QCOMPARE(QJsonDocument::fromJson(written).object(), QJsonDocument::fromJson(stored).object());
  }

  void aKillWhileItEndsLeavesTheOldFileOrTheNewOne() {
    // So many records make the file large, which gives the write a longer share of the time in
    // which a kill can land.
    const QByteArray stored = seed(20000);
    const QJsonObject values = QJsonDocument::fromJson(stored).object();
    // Ends with a kill at a random moment between the close and the exit
    // that a whole end takes, so that kills land before, during and after
    // the write.
    std::chrono::microseconds wholeEnd{0};
    int oldOnes = 0, newOnes = 0;
    // Round 0 is left to finish and measures the time of a whole end; the other 15 are killed
    // within that time.
    for (int round = 0; round < 16; ++round) {
      writeFile(settingsPath_, stored);
      QProcess run;
      launch(run);
      const Window window = mainWindowOf(run.processId());
      QVERIFY2(window, "the main window does not show");
      const auto closed = std::chrono::steady_clock::now();
      closeAsTheWindowManagerDoes(window);
      if (round == 0) {
        QVERIFY(run.waitForFinished());
        wholeEnd = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - closed);
      } else {
        // The bound is exclusive, so the + 1 makes the full measured time a possible delay as
        // well.
        std::this_thread::sleep_for(std::chrono::microseconds(
            QRandomGenerator::global()->bounded(qint64(wholeEnd.count()) + 1)));
        kill(pid_t(run.processId()), SIGKILL);
        QVERIFY(run.waitForFinished());
      }

      const QByteArray now = contents(settingsPath_);
      // The old file is recognised by its bytes, a new one by its values. A half-written file is
      // neither: it does not parse, gives an empty object and fails the comparison.
      if (now == stored) {
        ++oldOnes;
      } else {
        QCOMPARE(QJsonDocument::fromJson(now).object(), values);
        ++newOnes;
      }
      // No other file may be left beside the settings, even after a kill; this filter does not
      // list names that begin with a dot.
      QCOMPARE(QDir(QFileInfo(settingsPath_).absolutePath()).entryList(QDir::Files),
               QStringList{"settings.json"});
    }
    // The counts are only reported, because chance decides on which side of the write a kill
    // falls.
    qInfo("an end takes %lld us; the old file was left %d times, the new one %d times",
          qlonglong(wholeEnd.count()), oldOnes, newOnes);
  }
};

// The test itself needs no GUI application, so it can start without a display and bring up its
// own.
QTEST_GUILESS_MAIN(ProgramRunTest)
#include "ProgramRunTest.moc"
