// The song's shape in the status line, from the last check of the text: how
// long it lasts and its loop, and when the note at the cursor plays.
#include <QTimer>

#include "app/TambrelCtrl.hpp"
#include "playback/SongClock.hpp"

namespace tambrel {
namespace {

using std::chrono::milliseconds;

// Long enough that moving the cursor with a held key asks for no map search
// a line; short enough to follow the cursor at a glance.
constexpr milliseconds kCursorRest{120};

// "0:08 + loop 0:32", or "1:05" for a part that does not loop.
QString durationText(const livecheck::Duration& duration) {
  QString text = playback::lengthText(duration.intro);
  if (duration.loop) text += QStringLiteral(" + loop ") + playback::lengthText(*duration.loop);
  return text;
}

}  // namespace

void TambrelCtrl::showSongShape() {
  if (!checked_song || !checked_song->shape) {
    songShapeLabel.setStringValue(QString());
    return;
  }
  const livecheck::SongShape& shape = *checked_song->shape;
  QString text = QStringLiteral("Length ") + durationText(shape.song);
  QStringList channels;
  bool differ = false;
  for (const livecheck::ChannelDuration& channel : shape.channels) {
    differ = differ || channel.duration != shape.song;
    channels << QString(QLatin1Char(channel.channel)) + QLatin1Char(' ') +
                    durationText(channel.duration);
  }
  if (differ) text += QStringLiteral(" (") + channels.join(QStringLiteral(", ")) + QLatin1Char(')');
  songShapeLabel.setStringValue(text);
}

void TambrelCtrl::cursorMoved() {
  if (!cursor_clock) {
    cursor_clock = std::make_unique<QTimer>();
    cursor_clock->setSingleShot(true);
    cursor_clock->setInterval(kCursorRest);
    QObject::connect(cursor_clock.get(), &QTimer::timeout, [this] { showCursorTime(); });
  }
  cursor_clock->start();
}

void TambrelCtrl::showCursorTime() {
  const playback::SongMap* map = checked_song && checked_song->map ? &*checked_song->map : nullptr;
  const auto [line, column] = editText.cursorLineAndColumn();
  const std::optional<milliseconds> at = map ? map->timeAt(line, column) : std::nullopt;
  if (!at) {
    cursorTimeLabel.setStringValue(QString());
    return;
  }
  // A place in the score is shown to its nearest tenth: a frame is a little
  // shorter than a sixtieth of a second, and a note a beat in should read 0:01.0.
  const milliseconds tenths((at->count() + 50) / 100 * 100);
  cursorTimeLabel.setStringValue(QStringLiteral("At ") + playback::clockText(tenths));
}

}  // namespace tambrel
