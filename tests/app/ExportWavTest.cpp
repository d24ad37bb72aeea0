// File → Export WAV… as a person uses it: type in the editor, choose the
// command, answer the options dialog and the save panel, watch the progress
// panel or press its Cancel. The files are held against libgme's own render
// of the NSF that the compiler makes of the saved song.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QWindow>
#include <cmath>

#include "ProgramRuns.hpp"
#include "TestFiles.hpp"
#include "app/TambrelCtrl.hpp"
#include "platform/Application.hpp"
#include "platform/ModalSeam.hpp"
#include "platform/Panels.hpp"
#include "platform/UserDefaults.hpp"
#include "tambrel/mml/compiler.hpp"
#include "tambrel/mml/dmc_sound_converter.hpp"
#include "tambrel/testing/libgme_reference.hpp"
#include "tambrel/testing/nsf_player.hpp"
#include "tambrel/testing/wav_file.hpp"

using namespace tambrel;
using platform::ModalKind;
using platform::ModalSeam;
using platform::WavExportOptions;
using testing::readFile;
using testing::writeFile;

namespace {

// Every channel with its sample, 96 frames, then it ends.
const QByteArray kEndingSong =
    "#TITLE Export\n"
    "@DPCM0 = { \"hit.dmc\", 15 }\n"
    "ABCDE t150 l8\n"
    "A o5 c d e f g a b > c\n"
    "B o4 e f g a b > c d e\n"
    "C o3 c4 g4 c4 g4\n"
    "D o0 c8 r8 o1 d+8 r8 o0 a8 r8 o1 d+8 r8\n"
    "E o0 c4 r4 c4 r4\n";

// 24 frames before its loop point, then a 96-frame pass.
const QByteArray kLoopingSong =
    "A t150 l8 r4 L o5 c d e f g a b > c\n"
    "B t150 l8 r4 L o4 e f g a b > c d e\n";
constexpr double kLoopingIntroFrames = 24;
constexpr double kLoopingPassFrames = 96;

// An album of two songs: the first ends after 96 frames, the second loops
// as kLoopingSong does. Line 1 stands above the first #SONG, 4 is the second's.
const QByteArray kAlbum =
    "#TITLE Album\n"
    "#SONG Opening\n"
    "A t150 l8 o5 c d e f g a b > c\n"
    "#SONG Second Wind\n"
    "A t150 l8 r4 L o5 c d e f g a b > c\n";
const QStringList kAlbumSongs = {QStringLiteral("1 Opening"), QStringLiteral("2 Second Wind")};
const QStringList kAlbumWavs = {QStringLiteral("song 1 Opening.wav"),
                                QStringLiteral("song 2 Second Wind.wav")};

// How long each song of the album plays in its WAV file, with 2 passes of a loop.
qint64 albumSongFrames(int song, int rate) {
  const double seconds = song == 0 ? 96 * tambrel::testing::kPlayPeriodSeconds
                                   : (kLoopingIntroFrames + 2 * kLoopingPassFrames) *
                                             tambrel::testing::kPlayPeriodSeconds +
                                         3.0;
  return std::llround(seconds * rate);
}

// A raw DMC sample of 17 bytes: a step up and down, then a buzz.
QByteArray dmcSample() {
  QByteArray bytes;
  for (int i = 0; i < 17; ++i) bytes += static_cast<char>(i < 2 ? 0xFF : i < 4 ? 0x00 : 0xAA);
  return bytes;
}

std::filesystem::path filePath(const QString& path) { return path.toStdString(); }

// What the compile command's compiler makes of the saved song, its sample in sampleFolder.
std::vector<std::uint8_t> nsfOfSavedSong(const QString& song, const QString& sampleFolder) {
  mml::CompileOptions options;
  options.sourceDirectory = filePath(sampleFolder);
  options.soundConverter = mml::dmcSoundConverter();
  const mml::CompileResult result =
      mml::compileSource(readFile(song).toStdString(), "song.mml", options);
  if (result.hasErrors) qFatal("%s", result.formattedDiagnostics().c_str());
  return result.nsf;
}

// The file's samples that differ from libgme's render of the NSF's song
// `track`, in the file's steps, up to the fade of a song that loops.
std::size_t samplesUnlikeLibgme(const tambrel::testing::WavFile& wav,
                                const std::vector<std::uint8_t>& nsf, int track = 0,
                                bool loops = false) {
  const auto count =
      static_cast<std::size_t>(wav.info.frames - (loops ? 3 * wav.info.samplerate : 0));
  const std::vector<std::int16_t> reference =
      tambrel::testing::libgmeRender(nsf, wav.info.samplerate, count, track);
  const int step = (wav.info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_24 ? 256 : 1;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < count; ++i) differing += wav.at(i) != reference[i] * step;
  return differing;
}

QStringList filesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

}  // namespace

class ExportWavTest : public QObject {
  Q_OBJECT

  testing::ProgramRuns runs_;
  TambrelCtrl* ctrl_ = nullptr;
  QTemporaryDir dir_;
  QString songs_;
  QString song_;
  QString wav_;

  QPlainTextEdit* editor() const { return ctrl_->editText.widget(); }
  QString editorText() const { return ctrl_->editText.textStorage().string(); }

  void choose(const char* command) { testing::chooseMenuCommand(*ctrl_, command); }

  // Opens the song with the Open button and puts the cursor at the end of
  // its first line with a click there.
  void openSong(const QByteArray& content) {
    QVERIFY(QTest::qWaitForWindowActive(ctrl_->mainWin.widget()));
    writeFile(song_, content);
    ModalSeam::announce(ModalKind::OpenPanel, platform::NSOKButton, song_);
    QTest::mouseClick(ctrl_->mainWin.widget()->findChild<QPushButton*>("openButton"),
                      Qt::LeftButton);
    editor()->setFocus();
    QTextCursor endOfFirstLine(editor()->document());
    endOfFirstLine.movePosition(QTextCursor::EndOfLine);
    editor()->setTextCursor(endOfFirstLine);
    ModalSeam::clearHistory();
  }

  // Types the folder into the preferences panel's PCM directory field, then
  // closes the panel with Cancel: the field's text is what compiles use.
  void setPcmFolder(const QString& folder) {
    choose("preferencesCommand");
    QWidget* panel = ctrl_->prefpanel.widget();
    auto* field = panel->findChild<QLineEdit*>(QStringLiteral("pcmDirectoryField"));
    field->selectAll();
    QTest::keyClicks(field, folder);
    QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("cancelButton")),
                      Qt::LeftButton);
    // Back to the song's window, as a click on its title bar does.
    ctrl_->mainWin.makeKeyAndOrderFront();
  }

  // Puts the cursor at the start of the line (from 1), as a click there does.
  void putCursorOnLine(int line) {
    editor()->setTextCursor(QTextCursor(editor()->document()->findBlockByNumber(line - 1)));
  }

  // File → Export WAV…, with the options dialog answered OK with these and
  // the save panel with that file.
  void exportAs(const WavExportOptions& options, const QString& wav) {
    ModalSeam::announceWavExport(platform::NSOKButton, options);
    ModalSeam::announce(ModalKind::SavePanel, platform::NSOKButton, wav);
    choose("exportWavCommand");
  }

  const platform::ModalExchange& lastOf(ModalKind kind) const {
    for (auto it = ModalSeam::history().rbegin(); it != ModalSeam::history().rend(); ++it) {
      if (it->kind == kind) return *it;
    }
    qFatal("no modal of that kind ran");
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    songs_ = dir_.filePath(QStringLiteral("songs"));
    song_ = songs_ + QStringLiteral("/song.mml");
    wav_ = songs_ + QStringLiteral("/song.wav");
    ModalSeam::scriptAnswers();
  }

  // Each case is a run of the program of its own, begun as a first run.
  void init() {
    QDir(songs_).removeRecursively();
    QDir().mkpath(songs_);
    QFile::remove(platform::UserDefaults::settingsFilePath());
    ctrl_ = runs_.start();
    QVERIFY(ctrl_);
    ModalSeam::clearHistory();
  }

  void cleanup() {
    QVERIFY(ModalSeam::allAnswered());
    runs_.stop();
  }

  void theWavIsLibgmesRenderOfTheSongAsTyped_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("stems");
    QTest::addColumn<bool>("sampleInThePcmFolder");
    QTest::newRow("44.1 kHz, 16-bit, the sample beside the song") << 44100 << 16 << false << false;
    QTest::newRow("48 kHz, 24-bit, stems, the sample in the PCM folder")
        << 48000 << 24 << true << true;
  }

  void theWavIsLibgmesRenderOfTheSongAsTyped() {
    QFETCH(int, rate);
    QFETCH(int, bits);
    QFETCH(bool, stems);
    QFETCH(bool, sampleInThePcmFolder);
    const QString sampleFolder =
        sampleInThePcmFolder ? dir_.filePath(QStringLiteral("samples")) : songs_;
    QDir(sampleFolder).removeRecursively();
    writeFile(sampleFolder + QStringLiteral("/hit.dmc"), dmcSample());
    if (sampleInThePcmFolder) setPcmFolder(sampleFolder);
    openSong(kEndingSong);
    QTest::keyClicks(editor(), QStringLiteral(" as Typed"));

    exportAs({rate, bits, 2, stems}, wav_);
    QCOMPARE(readFile(song_), editorText().toUtf8());
    QVERIFY(!ctrl_->mainWin.isDocumentEdited());
    const platform::ModalExchange& asked = lastOf(ModalKind::WavExportOptions);
    QCOMPARE(asked.wavExport, WavExportOptions{});
    QVERIFY(!asked.asksLoopCount);
    QVERIFY(asked.songs.isEmpty());
    const platform::ModalExchange& saved = lastOf(ModalKind::SavePanel);
    QCOMPARE(saved.directory, songs_);
    QCOMPARE(saved.proposedName, QStringLiteral("song.wav"));
    QCOMPARE(saved.fileTypes, QStringList{QStringLiteral("wav")});

    const tambrel::testing::WavFile wav = tambrel::testing::readWav(filePath(wav_));
    QCOMPARE(wav.info.samplerate, rate);
    QCOMPARE((wav.info.format & SF_FORMAT_SUBMASK),
             bits == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_PCM_16);
    QCOMPARE(wav.info.frames, std::llround(96 * tambrel::testing::kPlayPeriodSeconds * rate));
    QCOMPARE(QString::fromStdString(wav.title), QStringLiteral("Export as Typed"));
    QCOMPARE(samplesUnlikeLibgme(wav, nsfOfSavedSong(song_, sampleFolder)), std::size_t{0});

    QStringList expected{"song.mml", "song.wav"};
    if (!sampleInThePcmFolder) expected << "hit.dmc";
    if (stems) {
      expected << "song-dpcm.wav"
               << "song-noise.wav"
               << "song-pulse1.wav"
               << "song-pulse2.wav"
               << "song-triangle.wav";
    }
    expected.sort();
    QCOMPARE(filesIn(songs_), expected);
    QCOMPARE(ctrl_->mainWin.statusMessage(),
             stems ? QStringLiteral("Exported song.wav (0:02) and 5 stems")
                   : QStringLiteral("Exported song.wav (0:02)"));
  }

  void inAnAlbumTheCursorsSongIsOfferedAndWritten_data() {
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("offered");  // the song the dialog shows chosen
    QTest::addColumn<int>("chosen");   // the song the person answers with
    QTest::newRow("above the first #SONG: the first") << 1 << 0 << 0;
    QTest::newRow("on the second #SONG") << 4 << 1 << 1;
    QTest::newRow("in the second song") << 5 << 1 << 1;
    QTest::newRow("in the second song, the first chosen") << 5 << 1 << 0;
  }

  void inAnAlbumTheCursorsSongIsOfferedAndWritten() {
    QFETCH(int, line);
    QFETCH(int, offered);
    QFETCH(int, chosen);
    openSong(kAlbum);
    putCursorOnLine(line);
    const QString wav = songs_ + QLatin1Char('/') + kAlbumWavs[chosen];
    exportAs({48000, 16, 2, false, chosen}, wav);
    const platform::ModalExchange& asked = lastOf(ModalKind::WavExportOptions);
    QCOMPARE(asked.songs, kAlbumSongs);
    QCOMPARE(asked.wavExport.song, offered);
    QVERIFY(asked.asksLoopCount);
    QCOMPARE(lastOf(ModalKind::SavePanel).proposedName, kAlbumWavs[chosen]);

    const tambrel::testing::WavFile written = tambrel::testing::readWav(filePath(wav));
    QCOMPARE(written.info.frames, albumSongFrames(chosen, 48000));
    QCOMPARE(samplesUnlikeLibgme(written, nsfOfSavedSong(song_, songs_), chosen, chosen == 1),
             std::size_t{0});
    QCOMPARE(filesIn(songs_), (QStringList{kAlbumWavs[chosen], "song.mml"}));
    QCOMPARE(ctrl_->mainWin.statusMessage(),
             QStringLiteral("Exported %1 (%2)")
                 .arg(kAlbumWavs[chosen],
                      chosen == 0 ? QStringLiteral("0:02") : QStringLiteral("0:07")));
  }

  void everySongOfAnAlbumGoesIntoTheChosenFolder_data() {
    QTest::addColumn<bool>("older");   // a WAV of the second song's name is there
    QTest::addColumn<int>("replace");  // the answer to the question whether to replace it
    QTest::addColumn<bool>("exported");
    QTest::newRow("into an empty folder") << false << 0 << true;
    QTest::newRow("over an older file, replaced") << true << platform::NSAlertDefaultReturn << true;
    QTest::newRow("over an older file, kept") << true << platform::NSAlertAlternateReturn << false;
  }

  void everySongOfAnAlbumGoesIntoTheChosenFolder() {
    QFETCH(bool, older);
    QFETCH(int, replace);
    QFETCH(bool, exported);
    const QString folder = songs_ + QStringLiteral("/wavs");
    QDir().mkpath(folder);
    if (older) writeFile(folder + QLatin1Char('/') + kAlbumWavs[1], "the older WAV");
    openSong(kAlbum);
    ModalSeam::announceWavExport(platform::NSOKButton, {44100, 16, 2, false, platform::kEverySong});
    ModalSeam::announce(ModalKind::OpenPanel, platform::NSOKButton, folder);
    if (older) ModalSeam::announce(ModalKind::Alert, replace);
    choose("exportWavCommand");
    const platform::ModalExchange& chosenFolder = lastOf(ModalKind::OpenPanel);
    QVERIFY(chosenFolder.choosesFolders);
    QCOMPARE(chosenFolder.directory, songs_);
    if (older) {
      QCOMPARE(lastOf(ModalKind::Alert).message,
               QStringLiteral("Replace \"%1\" in \"wavs\"?").arg(kAlbumWavs[1]));
    }
    if (!exported) {
      QCOMPARE(filesIn(folder), QStringList{kAlbumWavs[1]});
      QCOMPARE(readFile(folder + QLatin1Char('/') + kAlbumWavs[1]), QByteArray("the older WAV"));
      return;
    }
    QCOMPARE(filesIn(folder), kAlbumWavs);
    const std::vector<std::uint8_t> nsf = nsfOfSavedSong(song_, songs_);
    for (int song = 0; song < 2; ++song) {
      const tambrel::testing::WavFile written =
          tambrel::testing::readWav(filePath(folder + QLatin1Char('/') + kAlbumWavs[song]));
      QCOMPARE(written.info.frames, albumSongFrames(song, 44100));
      QCOMPARE(samplesUnlikeLibgme(written, nsf, song, song == 1), std::size_t{0});
    }
    QCOMPARE(ctrl_->mainWin.statusMessage(), QStringLiteral("Exported 2 songs into wavs (0:08)"));
  }

  // The options dialog shows the options last chosen in this run, a loop
  // count for a song that loops; a new run starts from the defaults, as the
  // settings file keeps its three keys only.
  void theOptionsAreRememberedForTheRun() {
    openSong(kLoopingSong);
    const WavExportOptions chosen{48000, 24, 3, false};
    exportAs(chosen, wav_);
    QVERIFY(lastOf(ModalKind::WavExportOptions).asksLoopCount);
    const double seconds =
        (kLoopingIntroFrames + 3 * kLoopingPassFrames) * tambrel::testing::kPlayPeriodSeconds + 3.0;
    QCOMPARE(tambrel::testing::readWav(filePath(wav_)).info.frames, std::llround(seconds * 48000));

    ModalSeam::announceWavExport(platform::NSCancelButton, {});
    choose("exportWavCommand");
    QCOMPARE(lastOf(ModalKind::WavExportOptions).wavExport, chosen);
    choose("quitCommand");
    const QJsonObject settings =
        QJsonDocument::fromJson(readFile(platform::UserDefaults::settingsFilePath())).object();
    QCOMPARE(settings.keys(), (QStringList{"mainFilename", "prefConfigs", "reloadFlag"}));

    ctrl_ = runs_.start();
    QCOMPARE(ctrl_->name_file, std::optional(song_));
    ModalSeam::announceWavExport(platform::NSCancelButton, {});
    choose("exportWavCommand");
    QCOMPARE(lastOf(ModalKind::WavExportOptions).wavExport, WavExportOptions{});
  }

  void aCancelLeavesNoFileAndTheOlderWavWhole_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("its Cancel button") << "button";
    // The panel's own Escape shortcut was taken for another window's and dropped.
    QTest::newRow("the Escape key") << "escape";
    QTest::newRow("closing the main window") << "close";
  }

  // The person stops the export once the progress panel shows the render
  // under way; closing the main window ends the program once it has stopped.
  void aCancelLeavesNoFileAndTheOlderWavWhole() {
    QFETCH(QString, how);
    openSong(kLoopingSong);
    writeFile(wav_, "the older WAV");
    int progressAtCancel = 0;
    QTimer look;
    look.setInterval(10);
    connect(&look, &QTimer::timeout, [&] {
      for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* panel = qobject_cast<QProgressDialog*>(window);
        if (panel == nullptr || !panel->isVisible() || panel->value() <= 0) continue;
        progressAtCancel = panel->value();
        look.stop();
        if (how == QLatin1String("button")) {
          QTest::mouseClick(panel->findChild<QPushButton*>(), Qt::LeftButton);
        } else if (how == QLatin1String("escape")) {
          QTest::keyClick(panel, Qt::Key_Escape);
        } else {
          ctrl_->mainWin.widget()->windowHandle()->close();
        }
      }
    });
    look.start();
    // Long enough that the render is under way when Cancel comes: 99 passes, every channel.
    exportAs({48000, 24, 99, true}, wav_);
    look.stop();
    QVERIFY(progressAtCancel > 0);
    QCOMPARE(readFile(wav_), QByteArray("the older WAV"));
    QCOMPARE(filesIn(songs_), (QStringList{"song.mml", "song.wav"}));
    QCOMPARE(ctrl_->mainWin.statusMessage(),
             QStringLiteral("Export cancelled: nothing was written"));
    if (how == QLatin1String("close")) {
      QVERIFY(!platform::Application::isTerminating());
      QTRY_VERIFY(platform::Application::isTerminating());
    }
  }

  void nothingIsWrittenWhen_data() {
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<QStringList>("answers");  // options, save panel, alert: as far as it goes
    QTest::addColumn<QString>("informative");  // the alert's, when one shows
    const QString nowhere = QStringLiteral("/no/such/folder/song.wav");
    QTest::newRow("the song has an error")
        << QByteArray(" x") << QStringList{"alert"} << "song.mml:1:13: error: unknown command 'x'";
    QTest::newRow("the options are cancelled")
        << QByteArray() << QStringList{"cancel"} << QString();
    QTest::newRow("the save panel is cancelled")
        << QByteArray() << QStringList{"options", "cancel"} << QString();
    QTest::newRow("the folder does not exist")
        << QByteArray() << QStringList{"options", nowhere, "alert"}
        << "cannot write " + nowhere + ": No such file or directory";
  }

  void nothingIsWrittenWhen() {
    QFETCH(QByteArray, typed);
    QFETCH(QStringList, answers);
    QFETCH(QString, informative);
    openSong("A c d e f g\n");
    QTest::keyClicks(editor(), QString::fromUtf8(typed));
    for (qsizetype i = 0; i < answers.size(); ++i) {
      const QString& answer = answers[i];
      if (answer == QLatin1String("alert")) {
        ModalSeam::announce(ModalKind::Alert, platform::NSAlertDefaultReturn);
      } else if (i == 0) {
        ModalSeam::announceWavExport(
            answer == QLatin1String("cancel") ? platform::NSCancelButton : platform::NSOKButton,
            {});
      } else {
        ModalSeam::announce(
            ModalKind::SavePanel,
            answer == QLatin1String("cancel") ? platform::NSCancelButton : platform::NSOKButton,
            answer);
      }
    }
    choose("exportWavCommand");
    QCOMPARE(int(ModalSeam::history().size()), int(answers.size()));
    if (!informative.isEmpty()) {
      const platform::ModalExchange& alert = lastOf(ModalKind::Alert);
      QCOMPARE(alert.message, QStringLiteral("Could not export \"song.mml\""));
      QVERIFY2(alert.informative.startsWith(informative), qPrintable(alert.informative));
    }
    QCOMPARE(filesIn(songs_), QStringList{"song.mml"});
  }

  // Compile's way: with no file chosen yet, the status line says what to do.
  void exportingBeforeTheFirstSaveSaysWhatToDo() {
    QVERIFY(!ctrl_->name_file);
    QVERIFY(QTest::qWaitForWindowActive(ctrl_->mainWin.widget()));
    editor()->setFocus();
    QTest::keyClicks(editor(), QStringLiteral("A c"));
    choose("exportWavCommand");
    QCOMPARE(ctrl_->mainWin.statusMessage(),
             QStringLiteral("Save the song first: Export WAV renders the saved file"));
    QVERIFY(ModalSeam::history().empty());
    QCOMPARE(editorText(), QStringLiteral("A c"));
  }

  // The save inside the export must not take later typing into its undo
  // step, or Quit would drop that typing without asking.
  void typingAfterAnExportIsAskedAboutAtQuit() {
    writeFile(songs_ + QStringLiteral("/hit.dmc"), dmcSample());
    openSong(kEndingSong);
    QTest::keyClicks(editor(), QStringLiteral(" f"));
    exportAs({}, wav_);
    QCOMPARE(ctrl_->save_cnt, 0);
    QTest::keyClicks(editor(), QStringLiteral(" g a b"));
    const QString typed = editorText();
    QVERIFY(typed.startsWith(QStringLiteral("#TITLE Export f g a b\n")));
    QVERIFY(ctrl_->save_cnt > 0);
    QVERIFY(ctrl_->mainWin.isDocumentEdited());

    ModalSeam::clearHistory();
    ModalSeam::announce(ModalKind::Alert, platform::NSAlertDefaultReturn);
    choose("quitCommand");
    QCOMPARE(int(ModalSeam::history().size()), 1);
    QCOMPARE(ModalSeam::history().front().message,
             QStringLiteral("Do you want to close without save?"));
    QCOMPARE(readFile(song_), typed.toUtf8());
  }
};

QTEST_MAIN(ExportWavTest)
#include "ExportWavTest.moc"
