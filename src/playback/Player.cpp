/*
 * Starts and stops songs by queuing calls to a SinkWorker on a thread of its own. The mute mask
 * and the heard position cross between the threads as atomics. A generation number goes with each
 * play, and the worker's signals are matched against it.
 */
#include "playback/Player.hpp"

#include <memory>

#include "playback/NsfEmulator.hpp"
#include "playback/SinkWorker.hpp"

namespace tambrel::playback {

Player::Player(QObject* parent)
    : QObject(parent), worker_(new SinkWorker(muteMask_, heardMilliseconds_)) {
  thread_.setObjectName(QStringLiteral("Playback"));
  worker_->moveToThread(&thread_);
  connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
  connect(worker_, &SinkWorker::finished, this, &Player::onWorkerFinished);
  connect(worker_, &SinkWorker::failed, this, &Player::onWorkerFailed);
  thread_.start();
}

Player::~Player() {
  thread_.quit();
  // Waiting lets the worker be deleted on its thread before the atomics it refers to go away.
  thread_.wait();
}

Result<void> Player::play(std::vector<std::uint8_t> nsf, std::chrono::milliseconds from,
                          std::optional<std::chrono::milliseconds> end, int track) {
  Result<std::unique_ptr<NsfEmulator>> opened =
      NsfEmulator::open(std::move(nsf), SinkWorker::kSampleRate, track);
  // Nothing has changed yet, so a song already playing goes on after this failure.
  if (!opened) return Unexpected(opened.error());
  if (end) (*opened)->setLength(*end);
  length_ = (*opened)->length();
  const quint64 generation = ++generation_;
  playing_ = true;
  heardMilliseconds_.store(from.count());
  QMetaObject::invokeMethod(
      worker_, [worker = worker_, generation, emulator = std::move(*opened), from]() mutable {
        worker->play(generation, std::move(emulator), from);
      });
  return {};
}

void Player::stop() {
  // Raising the number makes late news of the stopped song stale, so finished is not emitted for
  // it.
  ++generation_;
  playing_ = false;
  QMetaObject::invokeMethod(worker_, [worker = worker_] { worker->stop(); });
}

void Player::setMuted(Voice voice, bool muted) {
  mix_.setMuted(voice, muted);
  muteMask_.store(mix_.muteMask());
}

void Player::setSolo(std::optional<Voice> voice) {
  mix_.setSolo(voice);
  muteMask_.store(mix_.muteMask());
}

std::chrono::milliseconds Player::position() const {
  return std::chrono::milliseconds(heardMilliseconds_.load());
}

void Player::onWorkerFinished(quint64 generation) {
  if (generation != generation_) return;
  // Cleared before the signal, so that a slot that calls play does not have its new state
  // overwritten.
  playing_ = false;
  emit finished();
}

void Player::onWorkerFailed(quint64 generation, const QString& reason) {
  if (generation != generation_) return;
  playing_ = false;
  emit failed(reason);
}

}  // namespace tambrel::playback
