#include "playback/EmulatorStream.hpp"

#include <algorithm>

namespace tambrel::playback {

namespace {

constexpr qint64 kBytesPerFrame = 2 * sizeof(std::int16_t);
// About 5 ms at 48 kHz: small enough that a mute lands at once, large
// enough that libgme's per-call cost stays negligible.
constexpr qint64 kChunkFrames = 256;
// What the stream says it holds while the song lasts: more than the sink
// ever asks for at once, as the song can always be rendered further.
constexpr qint64 kAvailableBytes = 64 * kChunkFrames * kBytesPerFrame;

}  // namespace

EmulatorStream::EmulatorStream(std::unique_ptr<NsfEmulator> emulator,
                               const std::atomic<int>& muteMask, QObject* parent)
    : QIODevice(parent), emulator_(std::move(emulator)), muteMask_(muteMask) {
  // Unbuffered: a read buffer would render sound ahead of what the sink
  // holds, which delays a mute and the position's correction.
  open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 EmulatorStream::bytesAvailable() const { return ended_ ? 0 : kAvailableBytes; }

qint64 EmulatorStream::readData(char* data, qint64 maxSize) {
  if (ended_) return -1;
  const qint64 frames = maxSize / kBytesPerFrame;
  qint64 done = 0;
  while (done < frames) {
    if (emulator_->ended()) {
      ended_ = true;
      break;
    }
    if (const int mask = muteMask_.load(std::memory_order_relaxed); mask != appliedMask_) {
      emulator_->setMuteMask(mask);
      appliedMask_ = mask;
    }
    const qint64 count = std::min(kChunkFrames, frames - done);
    auto* out = reinterpret_cast<std::int16_t*>(data + done * kBytesPerFrame);
    if (Result<void> rendered = emulator_->render(out, static_cast<int>(count)); !rendered) {
      failure_ = QString::fromStdString(rendered.error().reason);
      ended_ = true;
      break;
    }
    done += count;
  }
  return done == 0 && ended_ ? -1 : done * kBytesPerFrame;
}

}  // namespace tambrel::playback
