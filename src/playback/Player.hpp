#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "playback/VoiceMix.hpp"
#include "tambrel/common/result.hpp"

namespace tambrel::playback {

class SinkWorker;

// Plays NSF images on the desktop's default sound output.
//
// Thread rule: create a Player on a thread with a Qt event loop (the main
// thread) and call it from that thread only; its signals arrive there. The
// emulation and the sound device run on a thread of the Player's own, so a
// busy caller never makes the sound stutter: every call returns at once.
//
//   Player player;
//   player.setSolo(Voice::Triangle);                // also for the next play
//   if (auto played = player.play(nsf, 90s); !played) show(played.error());
//   label = player.position();                      // what is heard now
//   player.stop();                                  // silent within 100 ms
class Player : public QObject {
  Q_OBJECT
 public:
  explicit Player(QObject* parent = nullptr);
  ~Player() override;  // stops the sound and joins the thread

  // Plays the image's song `track` (from 0; an album's songs after the
  // first are 1 on) from `from` on, after stopping what was
  // playing, up to `end` when given (the caller may know the length better
  // than the image says it), else to the length the image gives, else on.
  // Fails at once when libgme cannot read the image; a song that cannot
  // start or a missing sound device is reported by `failed`.
  Result<void> play(std::vector<std::uint8_t> nsf,
                    std::chrono::milliseconds from = std::chrono::milliseconds(0),
                    std::optional<std::chrono::milliseconds> end = std::nullopt, int track = 0);
  void stop();
  bool isPlaying() const { return playing_; }

  // Both apply at once to what is playing and to every later play.
  void setMuted(Voice voice, bool muted);
  void setSolo(std::optional<Voice> voice);

  // The song time of the sound being heard now: what has been played minus
  // what the sound server still holds. It stays put after the sound stops.
  std::chrono::milliseconds position() const;
  // The song's length as given to play or as the image says it; unknown for
  // a plain NSF played without one.
  std::optional<std::chrono::milliseconds> length() const { return length_; }

 signals:
  // The song came to its end and its last sound has been heard.
  void finished();
  // Playback stopped or could not start; the reason is a sentence for the user.
  void failed(const QString& reason);

 private:
  void onWorkerFinished(quint64 generation);
  void onWorkerFailed(quint64 generation, const QString& reason);

  VoiceMix mix_;
  std::atomic<int> muteMask_{0};
  std::atomic<std::int64_t> heardMilliseconds_{0};
  std::optional<std::chrono::milliseconds> length_;
  quint64 generation_ = 0;
  bool playing_ = false;
  QThread thread_;
  SinkWorker* worker_;  // lives on thread_, deleted there when it finishes
};

}  // namespace tambrel::playback
