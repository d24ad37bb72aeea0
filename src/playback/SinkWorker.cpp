/*
 * Plays one emulator at a time through a Qt audio sink that pulls its sound from an
 * EmulatorStream. play builds the stream and the sink; the sink's state changes then lead to
 * failed or finished, each through a single-shot timer that calls stop first. Those timers check
 * generation_ and sink_ again, because a stop or a new play may come in between. Meanwhile a
 * repeating timer publishes the heard position.
 */
#include "playback/SinkWorker.hpp"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <algorithm>

#include "playback/EmulatorStream.hpp"

namespace tambrel::playback {

namespace {

// Two channels of 16-bit samples, 2 bytes each.
constexpr int kBytesPerFrame = 4;
// The sound server's buffer: long enough that a loaded machine does not
// starve it, short enough that play, stop and mute feel immediate.
constexpr int kBufferMilliseconds = 100;
constexpr std::chrono::milliseconds kPositionInterval{10};

// An empty text means there is nothing to report; an underrun counts as a gap in the sound, not as
// a failure.
QString sinkFailure(QAudio::Error error) {
  switch (error) {
    case QAudio::OpenError:
      return QStringLiteral("The sound output device cannot be opened.");
    case QAudio::IOError:
      return QStringLiteral("The sound output device stopped working.");
    case QAudio::FatalError:
      return QStringLiteral("The sound output device is no longer available.");
    case QAudio::NoError:
    case QAudio::UnderrunError:
      break;
  }
  return {};
}

}  // namespace

SinkWorker::SinkWorker(const std::atomic<int>& muteMask,
                       std::atomic<std::int64_t>& heardMilliseconds)
    : muteMask_(muteMask), heardMilliseconds_(heardMilliseconds), positionTimer_(this) {
  // The timer is a child of the worker, so moveToThread takes it along and it fires on the
  // playback thread.
  positionTimer_.setInterval(kPositionInterval);
  positionTimer_.setTimerType(Qt::PreciseTimer);
  connect(&positionTimer_, &QTimer::timeout, this, &SinkWorker::publishPosition);
}

SinkWorker::~SinkWorker() { stop(); }

void SinkWorker::play(quint64 generation, std::unique_ptr<NsfEmulator> emulator,
                      std::chrono::milliseconds from) {
  stop();
  generation_ = generation;
  startMilliseconds_ = from.count();
  // Stored again after stop, as the old song's timer may have overwritten the value Player::play
  // set.
  heardMilliseconds_.store(startMilliseconds_);
  if (Result<void> started = emulator->start(from); !started) {
    emit failed(generation, QString::fromStdString(started.error().reason));
    return;
  }
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) {
    emit failed(generation, QStringLiteral("There is no sound output device to play on."));
    return;
  }
  QAudioFormat format;
  format.setSampleRate(kSampleRate);
  format.setChannelCount(2);
  format.setSampleFormat(QAudioFormat::Int16);
  stream_ = std::make_unique<EmulatorStream>(std::move(emulator), muteMask_, nullptr);
  sink_ = std::make_unique<QAudioSink>(device, format);
  // 48000 * 4 * 100 / 1000 gives 19200 bytes.
  sink_->setBufferSize(kSampleRate * kBytesPerFrame * kBufferMilliseconds / 1000);
  connect(sink_.get(), &QAudioSink::stateChanged, this, &SinkWorker::onStateChanged);
  sink_->start(stream_.get());
  // Catches a sink that has already stopped when start returns. If the signal reports it too, the
  // second queued failure finds sink_ empty and does nothing.
  if (sink_->state() == QAudio::StoppedState) onStateChanged(QAudio::StoppedState);
  positionTimer_.start();
}

void SinkWorker::stop() {
  positionTimer_.stop();
  if (sink_) {
    // Cut first, or the state change caused by reset would come back to onStateChanged.
    sink_->disconnect(this);
    // reset drops what the server still holds; stop would let it drain.
    sink_->reset();
    sink_.reset();
  }
  // Goes after the sink, which reads from it.
  stream_.reset();
}

// An idle sink has run out of data, which means the song's end only if the stream is at its end
// too.
void SinkWorker::onStateChanged(QAudio::State state) {
  if (state == QAudio::StoppedState) {
    if (const QString failure = sinkFailure(sink_->error()); !failure.isEmpty()) endLater(failure);
  } else if (state == QAudio::IdleState && stream_->atEnd()) {
    if (!stream_->failure().isEmpty()) {
      endLater(stream_->failure());
    } else {
      finishAfterQueuedSound();
    }
  }
}

void SinkWorker::endLater(const QString& failure) {
  // Queued, so that the sink is never destroyed inside its own signal.
  const quint64 generation = generation_;
  QTimer::singleShot(0, this, [this, generation, failure] {
    // stop leaves generation_ as it is, so the sink_ check covers a stop with no new play after
    // it.
    if (generation != generation_ || !sink_) return;
    stop();
    emit failed(generation, failure);
  });
}

void SinkWorker::finishAfterQueuedSound() {
  const quint64 generation = generation_;
  // With 9600 bytes still queued the wait is 50 ms.
  QTimer::singleShot(std::chrono::milliseconds(queuedMilliseconds()), this, [this, generation] {
    if (generation != generation_ || !sink_) return;
    // Comes before stop, since it reads the sink.
    publishPosition();
    stop();
    emit finished(generation);
  });
}

std::int64_t SinkWorker::queuedMilliseconds() const {
  const qint64 queuedBytes = std::max<qint64>(0, sink_->bufferSize() - sink_->bytesFree());
  return queuedBytes * 1000 / (kSampleRate * kBytesPerFrame);
}

void SinkWorker::publishPosition() {
  if (!sink_) return;
  const std::int64_t written = sink_->processedUSecs() / 1000;
  // A start of 90000 with 250 ms processed and 100 ms queued gives 90150; the max keeps the
  // position from falling before the start.
  heardMilliseconds_.store(startMilliseconds_ +
                           std::max<std::int64_t>(0, written - queuedMilliseconds()));
}

}  // namespace tambrel::playback
