// Hearing the song from the program, as a person does it: open a song, press
// F5 or a button, listen, mute a channel, play from the cursor, stop. What
// is heard is recorded from a sound server of the test's own.
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <cmath>
#include <memory>

#include "ProgramRuns.hpp"
#include "TestFiles.hpp"
#include "app/TambrelCtrl.hpp"
#include "editor/PlayingNotes.hpp"
#include "platform/ModalSeam.hpp"
#include "platform/Panels.hpp"
#include "platform/Paths.hpp"
#include "platform/UserDefaults.hpp"
#include "tambrel/testing/listening.hpp"
#include "tambrel/testing/pulse_audio_server.hpp"
#include "tambrel/testing/sink_recorder.hpp"

using namespace tambrel;
using namespace std::chrono_literals;
using platform::ModalKind;
using platform::ModalSeam;
using tambrel::testing::pitchHz;
using tambrel::testing::Recording;
using tambrel::testing::Segment;
using tambrel::testing::soundingSegments;

namespace {

constexpr int kWaitMilliseconds = 30000;

// The frequency the APU plays for a note and the step to the next timer
// value: the only pitch error there may be.
struct TimerPitch {
  double hz;
  double stepHz;
};

TimerPitch timerPitch(double idealHz, int divider) {
  const double timer = std::round(tambrel::testing::kCpuHz / (divider * idealHz)) - 1;
  const double hz = tambrel::testing::kCpuHz / (divider * (timer + 1));
  return {hz, hz - tambrel::testing::kCpuHz / (divider * (timer + 2))};
}

const TimerPitch kA4 = timerPitch(440.0, 16);
const TimerPitch kE5 = timerPitch(659.255, 16);
const TimerPitch kA3Triangle = timerPitch(220.0, 32);
const TimerPitch kG4 = timerPitch(391.995, 16);
const TimerPitch kG5 = timerPitch(783.991, 16);

// Each voice alone for half a second in turn: each sound tells by its pitch
// which voice made it.
const char* const kVoicesInTurn =
    "ABC t240\n"
    "A o4 a2 r2 r1 r1\n"
    "B r1 o5 e2 r2 r1\n"
    "C r1 r1 o3 a2 r2\n";

}  // namespace

class PlayTest : public QObject {
  Q_OBJECT

  std::unique_ptr<tambrel::testing::PulseAudioServer> server_;
  std::unique_ptr<tambrel::testing::SinkRecorder> recorder_;
  testing::ProgramRuns runs_;
  TambrelCtrl* ctrl_ = nullptr;
  QTemporaryDir dir_;
  QString song_;

  QPlainTextEdit* editor() const { return ctrl_->editText.widget(); }
  QMainWindow* mainWindow() const { return qobject_cast<QMainWindow*>(ctrl_->mainWin.widget()); }

  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  }

  void click(const char* button, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseClick(mainWindow()->findChild<QPushButton*>(QString::fromLatin1(button)),
                      Qt::LeftButton, modifiers);
  }

  // Opens the song with the Open button and puts the cursor at a place of it.
  void openSong(const QByteArray& content, int line = 1, int column = 1) {
    testing::writeFile(song_, content);
    ModalSeam::announce(ModalKind::OpenPanel, platform::NSOKButton, song_);
    click("openButton");
    editor()->setFocus();
    QTextCursor place(editor()->document()->findBlockByNumber(line - 1));
    place.setPosition(place.position() + column - 1);
    editor()->setTextCursor(place);
  }

  void waitUntilHeard(std::chrono::milliseconds songTime) {
    QVERIFY2(QTest::qWaitFor([&] { return ctrl_->player && ctrl_->player->position() >= songTime; },
                             kWaitMilliseconds),
             "the song did not play");
  }

  // F5 (with `modifiers`) from the editor, then the pitch heard once the
  // song is `at` in, then Escape; the keyboard is the editor's throughout.
  void expectHeardAt(Qt::KeyboardModifiers modifiers, std::chrono::milliseconds at,
                     const TimerPitch& pitch) {
    recorder_ = std::make_unique<tambrel::testing::SinkRecorder>(*server_);
    QVERIFY(recorder_->waitFor(0.2));
    QTRY_COMPARE(QApplication::focusWidget(), editor());
    press(Qt::Key_F5, modifiers);
    waitUntilHeard(at);
    const Recording recording = heardFor(0.3);
    QTRY_COMPARE(QApplication::focusWidget(), editor());
    press(Qt::Key_Escape);
    const std::vector<Segment> heard = soundingSegments(recording);
    QVERIFY(!heard.empty());
    const double hz = pitchHz(recording, heard.back());
    QVERIFY2(std::abs(hz - pitch.hz) < pitch.stepHz / 2,
             qPrintable(QStringLiteral("%1 Hz, not %2 Hz").arg(hz).arg(pitch.hz)));
  }

  // The recording up to now and `seconds` more.
  Recording heardFor(double seconds) {
    const Recording sofar = recorder_->recording();
    [&] {
      QVERIFY(recorder_->waitFor(static_cast<double>(sofar.samples.size()) / sofar.sampleRate +
                                 seconds));
    }();
    return recorder_->recording();
  }

  void expectPitches(const Recording& recording, const std::vector<TimerPitch>& pitches) {
    const std::vector<Segment> heard = soundingSegments(recording);
    QCOMPARE(heard.size(), pitches.size());
    for (std::size_t i = 0; i < heard.size(); ++i) {
      const double hz = pitchHz(recording, heard[i]);
      QVERIFY2(
          std::abs(hz - pitches[i].hz) < pitches[i].stepHz / 2,
          qPrintable(
              QStringLiteral("sound %1 at %2 Hz, not %3 Hz").arg(i).arg(hz).arg(pitches[i].hz)));
    }
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    song_ = dir_.filePath(QStringLiteral("song.mml"));
    server_ = std::make_unique<tambrel::testing::PulseAudioServer>();
    QFile::remove(platform::UserDefaults::settingsFilePath());
    ModalSeam::scriptAnswers();
  }

  void init() {
    ctrl_ = runs_.start();
    QVERIFY(ctrl_);
    QVERIFY(QTest::qWaitForWindowActive(ctrl_->mainWin.widget()));
    // The bundled compiler, the first configuration of the main selector.
    platform::Bundle::setMainBundlePathForTesting(qEnvironmentVariable("TAMBREL_TEST_BUNDLE"));
    ctrl_->mainPopup.selectItemAtIndex(0);
    recorder_ = std::make_unique<tambrel::testing::SinkRecorder>(*server_);
    QVERIFY2(recorder_->waitFor(0.2), "the sink's monitor records nothing");
  }

  void cleanup() {
    recorder_.reset();
    runs_.stop();
  }

  void f5PlaysTheSongWhileTheKeyboardStaysInTheEditor() {
    openSong("A t120 o4 a1 a1\n", 1, 16);
    const int undoSteps = editor()->document()->availableUndoSteps();
    press(Qt::Key_F5);
    waitUntilHeard(500ms);

    // The main window keeps the keyboard. (A compile that outlives 50 ms, as
    // a sanitized compiler's may, shows the result window while it runs, but
    // the keyboard comes back when the song plays.)
    QTRY_COMPARE(QApplication::activeWindow(), ctrl_->mainWin.widget());
    QCOMPARE(QApplication::focusWidget(), editor());
    QVERIFY2(QRegularExpression(QStringLiteral("^0:0\\d\\.\\d / 0:04$"))
                 .match(ctrl_->positionLabel.stringValue())
                 .hasMatch(),
             qPrintable(ctrl_->positionLabel.stringValue()));
    // The first a1, columns 11 and 12, lights up, and lighting it is no edit.
    QTRY_COMPARE(editor::playingNotes(ctrl_->editText),
                 (std::vector<editor::TextSpan>{{1, 11, 2}}));
    QCOMPARE(editor()->document()->availableUndoSteps(), undoSteps);
    QVERIFY(!ctrl_->mainWin.isDocumentEdited());

    // Typing goes on while it plays, and counts.
    QTest::keyClicks(editor(), QStringLiteral(" e"));
    QCOMPARE(ctrl_->editText.textStorage().string(), QStringLiteral("A t120 o4 a1 a1 e\n"));
    QVERIFY(ctrl_->mainWin.isDocumentEdited());

    const double stoppedAt = std::chrono::duration<double>(ctrl_->player->position()).count();
    press(Qt::Key_Escape);
    const Recording recording = heardFor(0.6);
    const std::vector<Segment> heard = soundingSegments(recording);
    QCOMPARE(heard.size(), std::size_t{1});
    QVERIFY(std::abs(pitchHz(recording, heard[0]) - kA4.hz) < kA4.stepHz / 2);
    const double heardAfterStop = heard[0].end - heard[0].onset - stoppedAt;
    QVERIFY2(heardAfterStop < 0.100, qPrintable(QString::number(heardAfterStop)));
    QVERIFY(!ctrl_->player->isPlaying());
    QVERIFY(editor::playingNotes(ctrl_->editText).empty());
  }

  void aMutedChannelIsSilentAndAChannelAloneIsHeardAlone() {
    openSong(kVoicesInTurn);
    click("voiceBButton");  // pulse 2 muted
    QVERIFY(ctrl_->voiceToggles[1].state());
    click("playButton");
    expectPitches(heardFor(3.3), {kA4, kA3Triangle});

    click("voiceCButton", Qt::ShiftModifier);  // the triangle alone
    QCOMPARE(ctrl_->voiceToggles[2].title(), QStringLiteral("C solo"));
    QVERIFY(!ctrl_->voiceToggles[2].state());
    recorder_ = std::make_unique<tambrel::testing::SinkRecorder>(*server_);
    QVERIFY(recorder_->waitFor(0.2));
    press(Qt::Key_F5);
    expectPitches(heardFor(3.3), {kA3Triangle});

    // The keys: Ctrl+Alt+3 gives the triangle back its place, Ctrl+2 unmutes pulse 2.
    press(Qt::Key_3, Qt::ControlModifier | Qt::AltModifier);
    press(Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(ctrl_->voiceToggles[2].title(), QStringLiteral("C"));
    QVERIFY(!ctrl_->voiceToggles[1].state());
    recorder_ = std::make_unique<tambrel::testing::SinkRecorder>(*server_);
    QVERIFY(recorder_->waitFor(0.2));
    press(Qt::Key_F5);
    expectPitches(heardFor(3.3), {kA4, kE5, kA3Triangle});
  }

  void shiftF5PlaysFromTheNoteAtTheCursor() {
    // The cursor just before g, the fifth note, two seconds in.
    openSong("A t120 q6 l4 o4 c d e f g a b\n", 1, 25);
    press(Qt::Key_F5, Qt::ShiftModifier);
    const Recording recording = heardFor(1.0);
    press(Qt::Key_Escape);
    const std::vector<Segment> heard = soundingSegments(recording);
    QVERIFY(!heard.empty());
    QVERIFY(std::abs(pitchHz(recording, heard[0]) - kG4.hz) < kG4.stepHz / 2);
    QVERIFY(ctrl_->player->position() >= 2000ms);
  }

  void inAnAlbumTheSongTheCursorStandsInPlays() {
    // The cursor on the second song's line: F5 plays that song, and Shift+F5
    // from its second note; above the first #SONG the first song plays.
    openSong("#SONG Opening\nA t120 q6 l2 o4 a a\n#SONG Second\nA t120 q6 l2 o5 e g\n", 4, 18);
    expectHeardAt({}, 300ms, kE5);
    QCOMPARE(ctrl_->played_map->track(), 1);
    expectHeardAt(Qt::ShiftModifier, 1300ms, kG5);  // the g, a second in
    editor()->setTextCursor(QTextCursor(editor()->document()->firstBlock()));
    expectHeardAt({}, 300ms, kA4);
    QCOMPARE(ctrl_->played_map->track(), 0);
  }

  void aSongWithAnErrorShowsWhyAndPlaysNothing() {
    openSong("A t120 o4 a1\n");
    press(Qt::Key_F5);
    waitUntilHeard(200ms);
    testing::writeFile(song_, "");
    editor()->selectAll();
    QTest::keyClicks(editor(), QStringLiteral("A o9 c"));
    press(Qt::Key_F5);
    QVERIFY(ctrl_->resultWin.isVisible());
    QVERIFY2(ctrl_->text.textStorage().string().contains(QStringLiteral("error")),
             qPrintable(ctrl_->text.textStorage().string()));
    QVERIFY2(!ctrl_->player->isPlaying(), "the older song must not play on");
  }
};

QTEST_MAIN(PlayTest)
#include "PlayTest.moc"
