// Playing the song: the compile that the Compile button runs, then the NSF
// it wrote, from the start or from the note at the cursor; the channels'
// toggles; where the song is while it plays.
#include <QTimer>
#include <vector>

#include "app/TambrelCtrl.hpp"
#include "compile/OutputProblems.hpp"
#include "editor/PlayingNotes.hpp"
#include "playback/CompiledImage.hpp"
#include "playback/SongClock.hpp"

namespace tambrel {
namespace {

using std::chrono::milliseconds;

// Often enough that what is shown follows the sound within a frame.
constexpr milliseconds kClockPeriod{15};

std::vector<editor::TextSpan> textSpans(const std::vector<playback::SourceSpan>& notes) {
  std::vector<editor::TextSpan> spans;
  for (const playback::SourceSpan& note : notes) {
    spans.push_back({note.line, note.column, note.characters});
  }
  return spans;
}

QString voiceLetter(playback::Voice voice) {
  return QString(QLatin1Char(static_cast<char>('A' + static_cast<int>(voice))));
}

}  // namespace

void TambrelCtrl::playBtn(Sender) { playCompiled(std::nullopt); }

void TambrelCtrl::playFromCursorBtn(Sender) { playCompiled(editText.cursorLineAndColumn()); }

void TambrelCtrl::playCompiled(std::optional<std::pair<int, int>> cursor) {
  if (!name_file) {
    runCompile(ResultShown::WhenSlow);  // which says what to do first
    return;
  }
  const playback::CompiledImage image(*name_file);
  if (!runCompile(ResultShown::WhenSlow)) return;
  std::optional<std::vector<std::uint8_t>> nsf = image.writtenImage();
  // The output is worth reading only when something went wrong; otherwise
  // the keyboard stays in the editor, for the next change and the next play.
  if (!nsf || mentionsProblem(text.textStorage().string())) {
    resultWin.makeKeyAndOrderFront();
  } else {
    mainWin.makeKeyAndOrderFront();
  }
  if (!nsf) {
    // What plays must be what the text says: an older song does not play on.
    stopPlayingBtn(nullptr);
    return;
  }

  // Of an album, the song that the cursor stands in.
  played_map = playback::SongMap::ofSourceFile(*name_file, prefPCMdir.stringValue(),
                                               editText.cursorLineAndColumn().first);
  milliseconds from{0};
  if (cursor && played_map) {
    from = played_map->timeAt(cursor->first, cursor->second).value_or(milliseconds(0));
  }
  if (!player) {
    player = std::make_unique<playback::Player>();
    QObject::connect(player.get(), &playback::Player::finished, [this] { playEnded(); });
    QObject::connect(player.get(), &playback::Player::failed, [this](const QString& reason) {
      playEnded();
      mainWin.showStatusMessage(reason);
    });
    for (int voice = 0; voice < playback::kVoiceCount; ++voice) {
      player->setMuted(static_cast<playback::Voice>(voice), voiceToggles[voice].state());
    }
    player->setSolo(solo_voice);
  }
  const Result<void> played =
      player->play(std::move(*nsf), from, played_map ? played_map->end() : std::nullopt,
                   played_map ? played_map->track() : 0);
  if (!played) {
    playEnded();
    mainWin.showStatusMessage(QString::fromStdString(played.error().reason));
    return;
  }
  if (!play_clock) {
    play_clock = std::make_unique<QTimer>();
    play_clock->setTimerType(Qt::PreciseTimer);
    play_clock->setInterval(kClockPeriod);
    QObject::connect(play_clock.get(), &QTimer::timeout, [this] { showPlayPosition(); });
  }
  play_clock->start();
  showPlayPosition();
}

void TambrelCtrl::showPlayPosition() {
  const milliseconds at = player->position();
  QString shown = playback::clockText(at);
  if (played_map) shown += QStringLiteral(" / ") + playback::lengthText(played_map->length());
  positionLabel.setStringValue(shown);
  editor::showPlayingNotes(editText, played_map && player->isPlaying()
                                         ? textSpans(played_map->notesAt(at))
                                         : std::vector<editor::TextSpan>());
}

void TambrelCtrl::playEnded() {
  if (play_clock) play_clock->stop();
  editor::showPlayingNotes(editText, {});
}

void TambrelCtrl::stopPlayingBtn(Sender) {
  if (!player) return;
  player->stop();
  playEnded();
}

void TambrelCtrl::voiceToggle(playback::Voice voice, bool shift) {
  platform::Button toggle = voiceToggles[static_cast<int>(voice)];
  if (shift) {
    // A Shift+click asks for the channel alone, not for a change of its mute.
    toggle.setState(!toggle.state());
    toggleSolo(voice);
    return;
  }
  if (player) player->setMuted(voice, toggle.state());
}

void TambrelCtrl::toggleMute(playback::Voice voice) {
  platform::Button toggle = voiceToggles[static_cast<int>(voice)];
  toggle.setState(!toggle.state());
  if (player) player->setMuted(voice, toggle.state());
}

void TambrelCtrl::toggleSolo(playback::Voice voice) {
  solo_voice = solo_voice == voice ? std::nullopt : std::optional(voice);
  for (int index = 0; index < playback::kVoiceCount; ++index) {
    const auto each = static_cast<playback::Voice>(index);
    voiceToggles[index].setTitle(voiceLetter(each) +
                                 (solo_voice == each ? QStringLiteral(" solo") : QString()));
  }
  if (player) player->setSolo(solo_voice);
}

}  // namespace tambrel
