#pragma once

#include <QIODevice>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

#include "playback/NsfEmulator.hpp"

namespace tambrel::playback {

// The song as a stream of 16-bit stereo frames, rendered by the emulator as
// the audio sink pulls them. The mute mask is read before each small chunk,
// so a change reaches the very next sound rendered.
class EmulatorStream : public QIODevice {
  Q_OBJECT
 public:
  EmulatorStream(std::unique_ptr<NsfEmulator> emulator, const std::atomic<int>& muteMask,
                 QObject* parent);

  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override;
  bool atEnd() const override { return ended_; }
  // Why rendering stopped short, empty when the song simply ended.
  const QString& failure() const { return failure_; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  std::unique_ptr<NsfEmulator> emulator_;
  const std::atomic<int>& muteMask_;
  int appliedMask_ = -1;
  bool ended_ = false;
  QString failure_;
};

}  // namespace tambrel::playback
