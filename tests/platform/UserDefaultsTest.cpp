// The settings store over real files: where it lives, what it reads back,
// what it keeps of a file it cannot read, and that a write is all or nothing.
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstring>

#include "TestFiles.hpp"
#include "platform/UserDefaults.hpp"

using tambrel::platform::SettingsWriteFailure;
using tambrel::platform::UserDefaults;

namespace {

using tambrel::testing::readFile;
using tambrel::testing::writeFile;

// Runs the settings store against real files in a temporary folder. A test usually fills one
// store, synchronizes it, and then reads the file through a second store or as raw JSON, so that
// the value seen has been through the disk and not just through memory. The folder is emptied
// before each test, and path_ names a file whose own folder does not exist yet. Text that does not
// parse and JSON that is not an object both come out of this helper as an empty object, which no
// comparison below accepts.
QJsonObject parsedObject(const QString& path) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(readFile(path), &error);
  return error.error == QJsonParseError::NoError ? document.object() : QJsonObject();
}

// The two flags stay ints, since a test that compares types would tell 1 from true.
QVariantMap record(const QString& name, int useSH, int absolute) {
  return {{"PrefConfigName", name},
          {"PrefFileName", "/scripts/" + name + ".sh"},
          {"PrefPCMDir", "/samples"},
          {"PrefUseSHFlag", useSH},
          {"PrefAbsFlag", absolute}};
}

// Sets or removes an environment variable until the end of the scope, then restores what was
// there. Removed and empty are kept apart, both in the new state and in the restored one.
class ScopedEnvironment {
 public:
  // The old value is saved before the body changes it. qgetenv returns an empty value for an unset
  // variable too, so hadOld_ records which it was.
  ScopedEnvironment(const char* name, const QByteArray& value, bool set)
      : name_(name), old_(qgetenv(name)), hadOld_(qEnvironmentVariableIsSet(name)) {
    if (set) {
      qputenv(name, value);
    } else {
      qunsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    if (hadOld_) {
      qputenv(name_, old_);
    } else {
      qunsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, and possibly at the wrong moment.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object, as a string literal does.
  const char* name_;
  QByteArray old_;
  bool hadOld_;
};

}  // namespace

class UserDefaultsTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString path_;

 private slots:
  // Qt Test calls this before every test and every data row, so no row sees the file of the one
  // before it.
  void init() {
    QVERIFY(dir_.isValid());
    // This removes the folder itself as well as its contents, so it has to be made again.
    QDir(dir_.path()).removeRecursively();
    QDir().mkpath(dir_.path());
    path_ = dir_.filePath("Tambrel/settings.json");
  }

  void theFileLivesUnderTheConfigurationHome_data() {
    QTest::addColumn<bool>("configHomeSet");
    QTest::addColumn<QByteArray>("configHome");
    QTest::addColumn<QString>("expected");
    QTest::newRow("XDG_CONFIG_HOME set")
        << true << QByteArray("/cfg") << "/cfg/Tambrel/settings.json";
    // An empty variable must count as unset. Taken literally it would put the file at
    // "/Tambrel/settings.json".
    QTest::newRow("XDG_CONFIG_HOME empty")
        << true << QByteArray() << "/home/me/.config/Tambrel/settings.json";
    QTest::newRow("XDG_CONFIG_HOME unset")
        << false << QByteArray() << "/home/me/.config/Tambrel/settings.json";
  }

  void theFileLivesUnderTheConfigurationHome() {
    QFETCH(bool, configHomeSet);
    QFETCH(QByteArray, configHome);
    QFETCH(QString, expected);
    // A fixed home folder makes the fallback path predictable, and both variables are restored
    // when the test returns.
    ScopedEnvironment home("HOME", "/home/me", true);
    ScopedEnvironment xdg("XDG_CONFIG_HOME", configHome, configHomeSet);
    QCOMPARE(UserDefaults::settingsFilePath(), expected);
  }

  void aMissingFileIsAnEmptyStoreAndNothingIsWrittenBeforeSynchronize() {
    UserDefaults store(path_);
    QVERIFY(!store.objectForKey("mainFilename").isValid());
    store.setObject("/songs/a.mml", "mainFilename");
    QCOMPARE(store.objectForKey("mainFilename"), QVariant("/songs/a.mml"));
    // Even the folder must not appear before synchronize, not just the file.
    QVERIFY(!QFileInfo::exists(dir_.filePath("Tambrel")));

    QVERIFY(store.synchronize().has_value());
    // A second store on the same path can know the value only from the file.
    QCOMPARE(UserDefaults(path_).objectForKey("mainFilename"), QVariant("/songs/a.mml"));
  }

  void everyKindComesBackAsItWasStored_data() {
    QTest::addColumn<QVariant>("value");
    QTest::newRow("string") << QVariant("/songs/über song.mml");
    QTest::newRow("empty string") << QVariant(QString(""));
    QTest::newRow("zero") << QVariant(0);
    QTest::newRow("one") << QVariant(1);
    QTest::newRow("negative number") << QVariant(-7);
    // The same record stands first and last, so sorting the list or dropping duplicates would
    // show.
    QTest::newRow("records in order")
        << QVariant(QVariantList{record("B", 1, 0), record("A", 0, 1), record("B", 1, 0)});
    QTest::newRow("empty array") << QVariant(QVariantList{});
    QTest::newRow("record lacking keys")
        << QVariant(QVariantList{QVariantMap{{"PrefConfigName", "only a name"}}});
    QTest::newRow("record with unknown keys") << QVariant(QVariantList{
        QVariantMap{{"PrefConfigName", "x"}, {"Colour", "red"}, {"Extra", QVariantList{1, "b"}}}});
  }

  void everyKindComesBackAsItWasStored() {
    QFETCH(QVariant, value);
    UserDefaults store(path_);
    store.setObject(value, "key");
    QVERIFY(store.synchronize().has_value());
    const QVariant readBack = UserDefaults(path_).objectForKey("key");
    QCOMPARE(readBack, value);
    // QVariant can compare numbers of different types as equal, such as int 1 and double 1.0, so
    // the type is checked separately.
    QCOMPARE(readBack.typeId(), value.typeId());
  }

  void valuesWrittenByHandReadAsTheirKind_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("whole number") << QByteArray("3") << QVariant(3);
    // JSON does not tell 1 from 1.0, so a number with no fraction reads as an int however it was
    // written.
    QTest::newRow("whole number written with a point") << QByteArray("1.0") << QVariant(1);
    QTest::newRow("fraction") << QByteArray("1.5") << QVariant(1.5);
    // 5000000000 is above the largest 32-bit int, 2147483647, so it must read as a qlonglong and
    // not wrap or become a double.
    QTest::newRow("number too big for an int")
        << QByteArray("5000000000") << QVariant(qlonglong(5000000000));
    QTest::newRow("boolean") << QByteArray("true") << QVariant(true);
    QTest::newRow("string") << QByteArray("\"1\"") << QVariant("1");
    QTest::newRow("record") << QByteArray("{\"a\": 1}") << QVariant(QVariantMap{{"a", 1}});
  }

  void valuesWrittenByHandReadAsTheirKind() {
    QFETCH(QByteArray, json);
    QFETCH(QVariant, expected);
    writeFile(path_, "{\"key\": " + json + "}");
    const QVariant value = UserDefaults(path_).objectForKey("key");
    QCOMPARE(value, expected);
    QCOMPARE(value.typeId(), expected.typeId());
  }

  void keysAndValuesItDoesNotKnowAreWrittenBackUnchanged() {
    const QByteArray original = R"({
      "mainFilename": "/old.mml",
      "windowColour": {"deep": [1, true, null, 2.5, "s", {}]},
      "prefConfigs": [{"PrefConfigName": "x", "Note": null, "Weight": 0.25}]
    })";
    writeFile(path_, original);
    const QJsonObject before = QJsonDocument::fromJson(original).object();
    UserDefaults store(path_);
    store.setObject("/new.mml", "mainFilename");
    // This key makes the round trip through QVariant, so its null and its 0.25 must survive both
    // conversions. The key windowColour is never touched and tests that unknown content is carried
    // along.
    store.setObject(store.objectForKey("prefConfigs"), "prefConfigs");
    QVERIFY(store.synchronize().has_value());

    const QJsonObject after = parsedObject(path_);
    QCOMPARE(after.value("mainFilename"), QJsonValue("/new.mml"));
    QCOMPARE(after.value("windowColour"), before.value("windowColour"));
    QCOMPARE(after.value("prefConfigs"), before.value("prefConfigs"));
  }

  void theFileIsIndentedJsonThatAPersonCanEdit() {
    UserDefaults store(path_);
    store.setObject(QVariantList{record("A", 1, 0)}, "prefConfigs");
    QVERIFY(store.synchronize().has_value());
    const QByteArray bytes = readFile(path_);
    QVERIFY(bytes.count('\n') > 5);
    // Twelve spaces are three levels of four: the outer object, the array and the record.
    QVERIFY(bytes.contains("\n            \"PrefConfigName\": \"A\""));
  }

  void aDamagedFileIsKeptBesideTheNewOne_data() {
    QTest::addColumn<QByteArray>("damaged");
    QTest::addColumn<bool>("olderCopy");
    QTest::newRow("not JSON") << QByteArray("{\"mainFilename\": \"/a.mml\",") << false;
    // This parses without error but has no keys to look up, so it is treated as damage like broken
    // text.
    QTest::newRow("an array, not an object") << QByteArray("[1, 2]") << false;
    QTest::newRow("a bare string") << QByteArray("\"text\"") << false;
    // An empty file is not the same as a missing one: it is kept as damaged too.
    QTest::newRow("empty file") << QByteArray() << false;
    // The length is given because the first byte is a NUL, which would otherwise end the array at
    // once.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe{", 4) << false;
    QTest::newRow("replacing an older copy") << QByteArray("{oops") << true;
  }

  void aDamagedFileIsKeptBesideTheNewOne() {
    QFETCH(QByteArray, damaged);
    QFETCH(bool, olderCopy);
    const QString kept = path_ + ".bad";
    writeFile(path_, damaged);
    if (olderCopy) writeFile(kept, "older damage");

    // Opening a damaged file gives an empty store and no error, so the program can go on with its
    // defaults.
    UserDefaults store(path_);
    QVERIFY(!store.objectForKey("mainFilename").isValid());
    store.setObject("/b.mml", "mainFilename");
    // Untouched until the write.
    QCOMPARE(readFile(path_), damaged);
    QCOMPARE(QFileInfo::exists(kept), olderCopy);

    QVERIFY(store.synchronize().has_value());
    // The bytes are compared whole, so an older copy must have been replaced and not added to.
    QCOMPARE(readFile(kept), damaged);
    QCOMPARE(parsedObject(path_), QJsonObject({{"mainFilename", "/b.mml"}}));

    // Kept once: a later write leaves the copy alone.
    store.setObject("/c.mml", "mainFilename");
    QVERIFY(store.synchronize().has_value());
    QCOMPARE(readFile(kept), damaged);
  }

  void aWriteThatFailsNamesTheFileAndTheReason_data() {
    QTest::addColumn<QString>("blocker");  // made a plain file or a folder in the way
    QTest::addColumn<bool>("blockerIsFolder");
    QTest::addColumn<QString>("reason");
    QTest::newRow("the folder is a file") << "Tambrel" << false << QString(strerror(ENOTDIR));
    QTest::newRow("a folder above is a file") << "" << false << QString(strerror(ENOTDIR));
    // The expected reason here is a fixed text and not one from strerror, unlike the two rows
    // above.
    QTest::newRow("the file is a folder")
        << "Tambrel/settings.json" << true << "Filename refers to a directory";
  }

  void aWriteThatFailsNamesTheFileAndTheReason() {
    QFETCH(QString, blocker);
    QFETCH(bool, blockerIsFolder);
    QFETCH(QString, reason);
    // With no blocker named, the store sits below a plain file.
    const QString path = blocker.isEmpty() ? dir_.filePath("plain/Tambrel/settings.json") : path_;
    // For the empty blocker a plain file named "plain" stands where a folder two levels above the
    // settings file would have to be.
    const QString blocking = dir_.filePath(blocker.isEmpty() ? QString("plain") : blocker);
    if (blockerIsFolder) {
      QVERIFY(QDir().mkpath(blocking));
    } else {
      writeFile(blocking, "in the way");
    }

    UserDefaults store(path);
    store.setObject(1, "reloadFlag");
    const tambrel::Result<void, SettingsWriteFailure> written = store.synchronize();
    QVERIFY(!written);
    // The error names the settings file itself, even when the obstacle is a folder higher up.
    QCOMPARE(written.error().file, path);
    QCOMPARE(written.error().reason, reason);
  }

  // A child process writes the store over and over, two versions in turn,
  // and is killed while it writes. Whatever moment the kill hits, the file
  // is one whole version or the other.
  void aKillDuringAWriteLeavesAWholeFile() {
    // 20000 records make each write long enough for a kill to land in the middle of it.
    const QVariantList big = [] {
      QVariantList records;
      for (int i = 0; i < 20000; ++i) records.append(record(QString("config %1").arg(i), 1, 0));
      return records;
    }();
    // The parity of n picks the song name and the records stay the same, so two writes in a row
    // always differ, and only in mainFilename.
    const auto version = [&](int n) {
      UserDefaults store(path_);
      store.setObject(QString("/song %1.mml").arg(n % 2), "mainFilename");
      store.setObject(big, "prefConfigs");
      return store;
    };
    QVERIFY(version(0).synchronize().has_value());
    // The second version is derived from the first by changing that one key, which avoids another
    // write and leaves version 0 on disk for the first round.
    const QJsonObject versions[] = {parsedObject(path_), [&] {
                                      QJsonObject second = parsedObject(path_);
                                      second.insert("mainFilename", "/song 1.mml");
                                      return second;
                                    }()};

    for (int round = 0; round < 12; ++round) {
      int started[2];
      QCOMPARE(pipe(started), 0);
      const pid_t child = fork();
      QVERIFY(child >= 0);
      if (child == 0) {
        // With the parent holding the only read end, a child whose parent has gone fails at its
        // next write to the pipe and does not loop forever.
        close(started[0]);
        for (int n = 1;; ++n) {
          // The store is built before the byte is sent, so little but the write itself follows the
          // signal. The child leaves only by the kill or by _exit, which skips destructors and so
          // keeps it from deleting the parent's temporary folder.
          UserDefaults store = version(n);
          // Tell the parent the write is about to start, then write.
          if (write(started[1], "w", 1) != 1) _exit(1);
          (void)store.synchronize();
        }
      }
      // Without this the parent would hold a write end itself, and its read would block forever if
      // the child died early.
      close(started[1]);
      // Each byte after the first also means that the write before it has finished. Round 5 reads
      // 3 bytes, as 5 % 3 is 2, so two writes are complete and the third is starting.
      char signal = 0;
      // Let it finish a few writes first, so the kills land in later ones too.
      for (int w = 0; w <= round % 3; ++w) QCOMPARE(read(started[0], &signal, 1), ssize_t{1});
      // SIGKILL cannot be caught, so the child gets no chance to finish or tidy up.
      QCOMPARE(kill(child, SIGKILL), 0);
      int status = 0;
      // Waiting makes sure that the child is gone before the file is read, and leaves no zombie
      // behind.
      QCOMPARE(waitpid(child, &status, 0), child);
      // This tells a child that was killed from one that left through _exit.
      QVERIFY(WIFSIGNALED(status));
      close(started[0]);

      const QJsonObject now = parsedObject(path_);
      // A torn file parses to an empty object and so equals neither version. The round number goes
      // into the failure message.
      QVERIFY2(now == versions[0] || now == versions[1], qPrintable(QString::number(round)));
      // The listing may hold only the settings file, so an interrupted write must not leave a
      // second one beside it.
      QCOMPARE(QDir(dir_.filePath("Tambrel")).entryList(QDir::Files), QStringList{"settings.json"});
    }
  }
};

// Nothing here needs a widget or a display, so a core application is enough.
QTEST_GUILESS_MAIN(UserDefaultsTest)
#include "UserDefaultsTest.moc"
