// Start-up restores what the last run stored and shut-down stores it again,
// through the real interface, the real settings file and the real ways of
// ending a run.
#include <sys/inotify.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <cstring>

#include "ProgramRuns.hpp"
#include "TestFiles.hpp"
#include "app/TambrelCtrl.hpp"
#include "platform/Application.hpp"
#include "platform/ModalSeam.hpp"
#include "platform/Nib.hpp"
#include "platform/NotificationCenter.hpp"
#include "platform/UserDefaults.hpp"

using namespace tambrel;
using platform::ModalKind;
using platform::ModalSeam;
using platform::UserDefaults;

using tambrel::testing::readFile;

namespace {

// Plays whole runs of the program inside one process: a test prepares settings.json, starts a run,
// works the widgets, ends the run and then reads the file and the controller back. load() stops
// before awakeFromNib, so a test can first set what the interface would have given; start() goes
// on through it. Dialogs are answered by ModalSeam, and an answer has to be announced before the
// action that asks for it. init() gives each test an empty settings folder, and cleanup() stops
// the run and fails the test if an announced answer was not used.
enum class Ending { QuitCommand, ClosingTheMainWindow, WindowManagerClose };

// A failed check returns from this helper only: the test is marked as failed, but its next lines
// still run. The file is closed on return, so a run started afterwards reads all the bytes.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(bytes), bytes.size());
}

// Text that is not a JSON object gives an empty object, so a damaged file shows up as a failed
// comparison, not as a crash.
QJsonObject settingsObject() {
  return QJsonDocument::fromJson(readFile(UserDefaults::settingsFilePath())).object();
}

// record("C") has the script /scripts/C.sh and the directory /samples/C. The flags are ints here,
// and numbers read from JSON may come back as another numeric type; QVariant compares numbers by
// value, so the two still match.
QVariantMap record(const QString& name) {
  return {{"PrefConfigName", name},
          {"PrefFileName", "/scripts/" + name + ".sh"},
          {"PrefPCMDir", "/samples/" + name},
          {"PrefUseSHFlag", 1},
          {"PrefAbsFlag", 0}};
}

QStringList names(const ConfigList& list) {
  QStringList result;
  for (const ConfigDict& config : list) result.append(config.configName());
  return result;
}

// Counts the times settings.json is written in its folder, whatever the way:
// a complete file linked or renamed into place, or a file written and closed
// there (its creation and its close are one write).
class SettingsWrites {
 public:
  // The folder must exist by now, and only later events are seen: make the counter after the
  // test's own writes and before the run. Non-blocking, so that count() returns when no event is
  // waiting.
  explicit SettingsWrites(const QString& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    inotify_add_watch(fd_, QFile::encodeName(folder).constData(),
                      IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE);
  }
  ~SettingsWrites() { close(fd_); }
  // A copy would close the same descriptor a second time.
  SettingsWrites(const SettingsWrites&) = delete;
  SettingsWrites& operator=(const SettingsWrites&) = delete;

  // Drains the waiting events and returns the total since construction, so it can be called
  // repeatedly. The loop ends when read() has nothing more and returns -1.
  int count() {
    // The bytes are read in place as inotify_event, which needs that type's alignment.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t length; (length = read(fd_, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        // The name is padded with null bytes, and QByteArray stops at the first one. Files with
        // other names, such as a temporary one written before a rename, do not count.
        if (event->len > 0 && QByteArray(event->name) == "settings.json") note(event->mask);
        // len covers the name with its padding, so the next event starts right behind it.
        at += sizeof(inotify_event) + event->len;
      }
    }
    return count_;
  }

 private:
  // A file created and then closed counts 1 at the creation, and the close is swallowed. An
  // existing file written in place brings only the close, which counts 1; a rename into place also
  // counts 1.
  void note(std::uint32_t mask) {
    if ((mask & IN_CLOSE_WRITE) && created_) {
      created_ = false;
      return;
    }
    created_ = (mask & IN_CREATE) != 0;
    ++count_;
  }

  int fd_;
  int count_ = 0;
  // Kept between calls of count(), since a creation and its close may be drained by different
  // calls.
  bool created_ = false;
};

}  // namespace

class StartUpShutDownTest : public QObject {
  Q_OBJECT

  QTemporaryDir songs_;
  // Set in initTestCase, which Qt Test runs before the data functions, so their rows can use it
  // too.
  QString song_;
  const QString settingsPath_ = UserDefaults::settingsFilePath();
  const QString settingsFolder_ = QFileInfo(settingsPath_).absolutePath();
  testing::ProgramRuns runs_;
  // Borrowed from runs_ and null when no run is loaded.
  TambrelCtrl* ctrl_ = nullptr;

  // A new run up to the moment before awakeFromNib: the state as the process
  // starts, the store read afresh, a new interface.
  void load() { ctrl_ = runs_.load(); }

  // Tests call this again straight after end(), without stop(); ctrl_ then points to the new run's
  // controller.
  void start() {
    load();
    runs_.awake();
  }

  void stop() {
    runs_.stop();
    ctrl_ = nullptr;
  }

  // Each way takes effect before the call returns, so tests check the outcome on the next line. An
  // answer to a prompt must already be announced.
  void end(Ending how) {
    switch (how) {
      case Ending::QuitCommand:
        ctrl_->mainWin.widget()->findChild<QAction*>("quitCommand")->trigger();
        break;
      case Ending::ClosingTheMainWindow:
        ctrl_->mainWin.performClose();
        break;
      case Ending::WindowManagerClose:
        // Closes the native window, not the widget, as a window manager's request does.
        // windowHandle() is null until the widget has a native window.
        ctrl_->mainWin.widget()->windowHandle()->close();
        break;
    }
  }

  // Leaves one exchange in the modal history, which tests that count exchanges must allow for or
  // clear.
  void openSong() {
    ModalSeam::announce(ModalKind::OpenPanel, 1, song_);
    ctrl_->mainWin.widget()->findChild<QPushButton*>("openButton")->click();
    QCOMPARE(ctrl_->name_file, std::optional(song_));
  }

  // Adds a configuration as the user does, through the preferences panel.
  void addThroughThePanel(const QVariantMap& values) {
    QWidget* main = ctrl_->mainWin.widget();
    main->findChild<QAction*>("preferencesCommand")->trigger();
    QWidget* panel = ctrl_->prefpanel.widget();
    panel->findChild<QLineEdit*>("nameField")->setText(values["PrefConfigName"].toString());
    panel->findChild<QLineEdit*>("scriptPathField")->setText(values["PrefFileName"].toString());
    panel->findChild<QLineEdit*>("pcmDirectoryField")->setText(values["PrefPCMDir"].toString());
    // Any flag other than 0 checks the box; a missing key reads as 0 and clears it.
    panel->findChild<QCheckBox*>("useShCheck")->setChecked(values["PrefUseSHFlag"].toInt() != 0);
    panel->findChild<QCheckBox*>("absolutePathCheck")
        ->setChecked(values["PrefAbsFlag"].toInt() != 0);
    panel->findChild<QPushButton*>("addButton")->click();
    panel->findChild<QPushButton*>("okButton")->click();
  }

  void modifyTheEditor() {
    QTest::keyClicks(ctrl_->editText.widget(), "abc");
    // Without a counted change no prompt would come up at the end, and the answer announced for it
    // would be left over.
    QVERIFY(ctrl_->save_cnt > 0);
  }

  static void addEndingRows() {
    QTest::addColumn<Ending>("ending");
    QTest::newRow("quit command") << Ending::QuitCommand;
    QTest::newRow("closing the main window") << Ending::ClosingTheMainWindow;
    QTest::newRow("window manager's close") << Ending::WindowManagerClose;
  }

  // Both lists are released when a run has ended. The controller itself must still exist, so ask
  // before stop().
  bool ended() const { return !ctrl_->configs && !ctrl_->base_configs; }

 private slots:
  void initTestCase() {
    ModalSeam::scriptAnswers();
    QVERIFY(songs_.isValid());
    song_ = songs_.filePath("theme.mml");
    // Later tests compare the editor with this text literally; change them together.
    writeFile(song_, "t150 o4 l8 cdefgab>c\n");
  }

  void init() {
    // Removes a plain file that an earlier test put where the folder belongs. On a real folder
    // this does nothing, and the next line clears it.
    QFile::remove(settingsFolder_);
    QDir(settingsFolder_).removeRecursively();
    // SettingsWrites can only watch a folder that exists.
    QVERIFY(QDir().mkpath(settingsFolder_));
    ModalSeam::clearHistory();
  }

  void cleanup() {
    // Done even after a failed check, so that a broken run does not reach into the next test.
    stop();
    QVERIFY(ModalSeam::allAnswered());
  }

  void aFirstRunStartsEmpty() {
    // Not start(): the values set below must be in place before awakeFromNib, which has to leave
    // them alone when nothing is stored.
    load();
    ctrl_->prefReloadCheck.setIntValue(1);
    ctrl_->file.setStringValue("as the interface gave it");
    ctrl_->awakeFromNib();
    QVERIFY(!ctrl_->name_file);
    QCOMPARE(ctrl_->file.stringValue(), QString("as the interface gave it"));
    QCOMPARE(ctrl_->prefReloadCheck.intValue(), 1);
    QCOMPARE(ctrl_->editText.textStorage().string(), QString());
    QVERIFY(ctrl_->configs->empty());
    // The two built-in configurations are in the popup even though the user list is empty.
    QCOMPARE(ctrl_->mainPopup.numberOfItems(), 2);
    QCOMPARE(ctrl_->mainPopup.selectedItem()->title, kPpmckcConfigName);
    QCOMPARE(ctrl_->save_cnt, 0);
    // Starting alone must not create the file.
    QVERIFY(!QFileInfo::exists(settingsPath_));
  }

  // Rows for ignored values start the checkbox where a loose reading would change it: the string
  // "0" read as a number would clear a set checkbox, and 0.5 rounded up would set a clear one.
  void theReloadCheckboxFollowsAStoredNumberOnly_data() {
    QTest::addColumn<QByteArray>("stored");  // the JSON value, or empty for no key
    QTest::addColumn<int>("interfaceGives");
    QTest::addColumn<int>("expected");
    QTest::newRow("0 clears a set checkbox") << QByteArray("0") << 1 << 0;
    QTest::newRow("1 sets a clear checkbox") << QByteArray("1") << 0 << 1;
    QTest::newRow("absent leaves it set") << QByteArray() << 1 << 1;
    QTest::newRow("absent leaves it clear") << QByteArray() << 0 << 0;
    QTest::newRow("a string counts as absent") << QByteArray("\"0\"") << 1 << 1;
    QTest::newRow("a record counts as absent") << QByteArray("{\"on\": 0}") << 1 << 1;
    QTest::newRow("a boolean counts as absent") << QByteArray("false") << 1 << 1;
    QTest::newRow("a fraction counts as absent") << QByteArray("0.5") << 0 << 0;
  }

  void theReloadCheckboxFollowsAStoredNumberOnly() {
    QFETCH(QByteArray, stored);
    QFETCH(int, interfaceGives);
    QFETCH(int, expected);
    // An empty value gives a file that is there but lacks the key.
    writeFile(settingsPath_, stored.isEmpty() ? "{}" : "{\"reloadFlag\": " + stored + "}");
    load();
    ctrl_->prefReloadCheck.setIntValue(interfaceGives);
    ctrl_->awakeFromNib();
    QCOMPARE(ctrl_->prefReloadCheck.intValue(), expected);
  }

  void storedRecordsFollowTheBuiltInsInStoredOrder_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QVariantList>("expected");
    // Neither name order nor reverse order, so that sorting the list would be noticed.
    const QVariantMap partial{{"PrefConfigName", "partial"}};
    const QVariantMap extended{{"PrefConfigName", "extended"}, {"Colour", "red"}, {"Weight", 2.5}};
    QTest::newRow("three records")
        << QJsonDocument(QJsonArray::fromVariantList({record("C"), record("A"), record("B")}))
               .toJson()
        << QVariantList{record("C"), record("A"), record("B")};
    QTest::newRow("empty array") << QByteArray("[]") << QVariantList{};
    QTest::newRow("a record lacking keys and one with unknown keys, as they are")
        << QJsonDocument(QJsonArray::fromVariantList({partial, extended})).toJson()
        << QVariantList{partial, extended};
    // Of four elements only the record stays, and it moves up to index 0.
    QTest::newRow("what is not a record is passed over")
        << QByteArray("[\"loose\", 7, {\"PrefConfigName\": \"kept\"}, []]")
        << QVariantList{QVariantMap{{"PrefConfigName", "kept"}}};
    QTest::newRow("a string counts as absent") << QByteArray("\"A\"") << QVariantList{};
    QTest::newRow("a record counts as absent")
        << QJsonDocument(QJsonObject::fromVariantMap(record("A"))).toJson() << QVariantList{};
  }

  void storedRecordsFollowTheBuiltInsInStoredOrder() {
    QFETCH(QByteArray, stored);
    QFETCH(QVariantList, expected);
    writeFile(settingsPath_, "{\"prefConfigs\": " + stored + "}");
    start();
    QCOMPARE(ctrl_->configs->size(), std::size_t(expected.size()));
    // configs holds the user's records only, while the popup puts two built-ins first: record i is
    // item i + 2. With C, A and B stored there are five items, and C is at index 2.
    QStringList titles{kPpmckcConfigName, kDmcconvConfigName};
    for (qsizetype i = 0; i < expected.size(); ++i) {
      QCOMPARE(QVariant((*ctrl_->configs)[i].values()), expected[i]);
      titles.append(expected[i].toMap().value("PrefConfigName").toString());
    }
    QCOMPARE(ctrl_->mainPopup.numberOfItems(), titles.size());
    for (int i = 0; i < titles.size(); ++i) {
      ctrl_->mainPopup.selectItemAtIndex(i);
      QCOMPARE(ctrl_->mainPopup.selectedItem()->title, titles[i]);
      // The tag must equal the position for built-ins and user records alike.
      QCOMPARE(ctrl_->mainPopup.selectedTag(), i);
    }
  }

  void theStoredSourceFileIsOpened_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("sourcePath");  // empty for none
    QTest::addColumn<QString>("shownName");
    QTest::addColumn<QString>("editorText");
    // Never created. The path and its name are still kept and shown, with an empty editor.
    const QString missing = songs_.filePath("gone.mml");
    QTest::newRow("a file that opens")
        << QJsonDocument(QJsonObject{{"mainFilename", song_}}).toJson() << song_ << "theme.mml"
        << "t150 o4 l8 cdefgab>c\n";
    QTest::newRow("a file that does not open")
        << QJsonDocument(QJsonObject{{"mainFilename", missing}}).toJson() << missing << "gone.mml"
        << "";
    QTest::newRow("a number counts as absent")
        << QByteArray("{\"mainFilename\": 12}") << QString() << QString() << "";
    QTest::newRow("an array counts as absent")
        << QByteArray("{\"mainFilename\": [\"/a.mml\"]}") << QString() << QString() << "";
  }

  void theStoredSourceFileIsOpened() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, sourcePath);
    QFETCH(QString, shownName);
    QFETCH(QString, editorText);
    writeFile(settingsPath_, stored);
    start();
    QCOMPARE(ctrl_->name_file, sourcePath.isEmpty() ? std::nullopt : std::optional(sourcePath));
    QCOMPARE(ctrl_->file.stringValue(), shownName);
    QCOMPARE(ctrl_->editText.textStorage().string(), editorText);
    // Filling the editor from the file must not count as typing, or an untouched song would be
    // taken as edited.
    QCOMPARE(ctrl_->save_cnt, 0);
    QVERIFY(!ctrl_->mainWin.isDocumentEdited());
  }

  void aRunEndingWithoutASourcePathWritesNothing_data() { addEndingRows(); }

  void aRunEndingWithoutASourcePathWritesNothing() {
    QFETCH(Ending, ending);
    const QByteArray stored = "{\"reloadFlag\": 1, \"prefConfigs\": [{\"PrefConfigName\": \"A\"}]}";
    writeFile(settingsPath_, stored);
    // Made after the test's own write, which would otherwise be counted.
    SettingsWrites writes(settingsFolder_);
    start();
    // The run now differs from the file in both keys, so a store at the end would change the
    // bytes. The count also catches a rewrite with the same bytes.
    ctrl_->prefReloadCheck.setIntValue(0);
    ctrl_->configs->clear();

    end(ending);
    QVERIFY(ended());
    QCOMPARE(writes.count(), 0);
    QCOMPARE(readFile(settingsPath_), stored);
  }

  void aRunEndingWithASourcePathWritesOnceAllThreeKeys_data() { addEndingRows(); }

  void aRunEndingWithASourcePathWritesOnceAllThreeKeys() {
    QFETCH(Ending, ending);
    // The old list must be replaced, while a key the program does not know must survive.
    writeFile(settingsPath_,
              R"({"prefConfigs": [{"PrefConfigName": "old"}], "windowColour": "red"})");
    SettingsWrites writes(settingsFolder_);
    start();
    openSong();
    ctrl_->prefReloadCheck.widget()->click();
    ctrl_->configs->assign({ConfigDict(record("B")), ConfigDict(record("A"))});

    end(ending);
    QVERIFY(ended());
    QCOMPARE(writes.count(), 1);
    // The whole object is compared, so an extra or a lost key fails as well.
    QCOMPARE(settingsObject(),
             QJsonObject({{"mainFilename", song_},
                          {"reloadFlag", 1},
                          {"prefConfigs", QJsonArray::fromVariantList({record("B"), record("A")})},
                          {"windowColour", "red"}}));
    QCOMPARE(ModalSeam::history().size(), std::size_t{1});  // the open panel, no alert
  }

  void anEmptyListIsStoredAsAnEmptyArray() {
    writeFile(settingsPath_, QJsonDocument(QJsonObject{{"mainFilename", song_}}).toJson());
    start();
    end(Ending::QuitCommand);
    // A missing key would give an undefined value, which differs from an empty array.
    QCOMPARE(settingsObject().value("prefConfigs"), QJsonValue(QJsonArray()));
    // And the next start leaves the user list empty.
    start();
    QVERIFY(ctrl_->configs->empty());
    QCOMPARE(ctrl_->mainPopup.numberOfItems(), 2);
  }

  void cancellingThePromptWritesAndReleasesNothing_data() { addEndingRows(); }

  void cancellingThePromptWritesAndReleasesNothing() {
    QFETCH(Ending, ending);
    SettingsWrites writes(settingsFolder_);
    start();
    openSong();
    modifyTheEditor();

    // The answer -1 keeps the run going, and the answer 0 further down lets it end without the
    // text being saved.
    ModalSeam::announce(ModalKind::Alert, -1);
    end(ending);
    QCOMPARE(writes.count(), 0);
    QVERIFY(!QFileInfo::exists(settingsPath_));
    QVERIFY(ctrl_->configs && ctrl_->base_configs);
    QVERIFY(ctrl_->mainWin.isVisible());
    QVERIFY(!platform::Application::isTerminating());

    // The run goes on, and ends once the prompt allows it.
    ModalSeam::announce(ModalKind::Alert, 0);
    end(ending);
    QVERIFY(ended());
    // Counted from before the start, so this covers both attempts to end.
    QCOMPARE(writes.count(), 1);
    QCOMPARE(settingsObject().value("mainFilename"), QJsonValue(song_));
  }

  void aSettingsFileThatCannotBeWrittenIsReportedOnce_data() {
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<bool>("folderIsAFile");
    QTest::addColumn<QString>("failedFile");
    QTest::addColumn<QString>("reason");
    const QString file = UserDefaults::settingsFilePath();
    // The system's own wording is asked for, since a path that leads through a plain file fails
    // with ENOTDIR.
    QTest::newRow("quit, folder in the way")
        << Ending::QuitCommand << true << file << QString(strerror(ENOTDIR));
    QTest::newRow("window manager's close, folder in the way")
        << Ending::WindowManagerClose << true << file << QString(strerror(ENOTDIR));
    QTest::newRow("closing the main window, file is a folder")
        << Ending::ClosingTheMainWindow << false << file << "Filename refers to a directory";
  }

  void aSettingsFileThatCannotBeWrittenIsReportedOnce() {
    QFETCH(Ending, ending);
    QFETCH(bool, folderIsAFile);
    QFETCH(QString, failedFile);
    QFETCH(QString, reason);
    if (folderIsAFile) {
      QVERIFY(QDir(settingsFolder_).removeRecursively());
      writeFile(settingsFolder_, "in the way");
    } else {
      QVERIFY(QDir().mkpath(settingsPath_));
    }
    start();
    openSong();
    // Drops the open panel's exchange, so that the single one counted below is the alert.
    ModalSeam::clearHistory();

    ModalSeam::announce(ModalKind::Alert, 1);
    end(ending);
    // The failed write is reported but does not hold up the end.
    QVERIFY(ended());
    QVERIFY(platform::Application::isTerminating());
    QCOMPARE(ModalSeam::history().size(), std::size_t{1});
    const platform::ModalExchange& alert = ModalSeam::history().front();
    QCOMPARE(alert.message, QString("The settings could not be saved."));
    QCOMPARE(alert.informative, failedFile + ": " + reason);
    QCOMPARE(alert.defaultButton, QString("OK"));
    QVERIFY(alert.alternateButton.isEmpty() && alert.otherButton.isEmpty());

    // The file in the way is left as it was, not replaced by a folder.
    if (folderIsAFile) QVERIFY(QFileInfo(settingsFolder_).isFile());
  }

  // Text cut off in the middle reads as no settings. The next write first keeps those bytes under
  // the added ending .bad, then stores a good file.
  void aDamagedSettingsFileIsKeptAtTheNextWrite() {
    writeFile(settingsPath_, "{\"mainFilename\": \"/half");
    start();
    QVERIFY(!ctrl_->name_file);
    // Needed for a write to happen at all, as a run without a source path stores nothing.
    openSong();
    end(Ending::QuitCommand);
    QCOMPARE(readFile(settingsPath_ + ".bad"), QByteArray("{\"mainFilename\": \"/half"));
    QCOMPARE(settingsObject().value("mainFilename"), QJsonValue(song_));
  }

  // As a new user would: start, open a file, set the checkbox, have some
  // configurations, quit, start again.
  void theNextRunIsAsTheLastWasLeft() {
    start();
    openSong();
    ctrl_->prefReloadCheck.widget()->click();
    for (const char* name : {"C", "A", "B"}) addThroughThePanel(record(name));
    // Two built-ins and the three just added.
    QCOMPARE(ctrl_->mainPopup.numberOfItems(), 5);
    end(Ending::QuitCommand);

    start();
    QCOMPARE(ctrl_->name_file, std::optional(song_));
    QCOMPARE(ctrl_->file.stringValue(), QString("theme.mml"));
    QCOMPARE(ctrl_->editText.textStorage().string(), QString("t150 o4 l8 cdefgab>c\n"));
    QCOMPARE(ctrl_->prefReloadCheck.intValue(), 1);
    // The order of adding, not of the alphabet.
    QCOMPARE(names(*ctrl_->configs), (QStringList{"C", "A", "B"}));
    QCOMPARE((*ctrl_->configs)[1].values(), record("A"));
    QCOMPARE(ctrl_->mainPopup.numberOfItems(), 5);
    QCOMPARE(ctrl_->save_cnt, 0);

    // Clearing the checkbox survives the next round as well.
    ctrl_->prefReloadCheck.widget()->click();
    // No song is opened in this run: the restored path is enough for the settings to be stored
    // again.
    end(Ending::WindowManagerClose);
    start();
    QCOMPARE(ctrl_->prefReloadCheck.intValue(), 0);
    QCOMPARE(names(*ctrl_->configs), (QStringList{"C", "A", "B"}));
  }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include after it is
// required because the class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(StartUpShutDownTest)
#include "StartUpShutDownTest.moc"
