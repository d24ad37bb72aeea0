#pragma once

#include <QAudio>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "playback/NsfEmulator.hpp"

class QAudioSink;

namespace tambrel::playback {

class EmulatorStream;

// The playback thread's side: owns the audio sink and the emulator that
// feeds it. Lives on its own thread and is called there only (queued from
// the Player); it publishes the heard position through an atomic. Each play
// carries the Player's generation number, so that the Player can tell the
// news of an old play from the current one's.
class SinkWorker : public QObject {
  Q_OBJECT
 public:
  static constexpr int kSampleRate = 48000;

  SinkWorker(const std::atomic<int>& muteMask, std::atomic<std::int64_t>& heardMilliseconds);
  ~SinkWorker() override;

  void play(quint64 generation, std::unique_ptr<NsfEmulator> emulator,
            std::chrono::milliseconds from);
  void stop();

 signals:
  void finished(quint64 generation);
  void failed(quint64 generation, const QString& reason);

 private:
  void onStateChanged(QAudio::State state);
  void endLater(const QString& failure);
  void finishAfterQueuedSound();
  void publishPosition();
  std::int64_t queuedMilliseconds() const;

  const std::atomic<int>& muteMask_;
  std::atomic<std::int64_t>& heardMilliseconds_;
  quint64 generation_ = 0;
  std::int64_t startMilliseconds_ = 0;
  QTimer positionTimer_;
  std::unique_ptr<EmulatorStream> stream_;
  std::unique_ptr<QAudioSink> sink_;  // after the stream: the sink goes first
};

}  // namespace tambrel::playback
