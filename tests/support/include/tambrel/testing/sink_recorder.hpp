#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "tambrel/testing/nsf_player.hpp"
#include "tambrel/testing/pulse_audio_server.hpp"

namespace tambrel::testing {

// Records what the server's null sink plays, from its monitor, with parec:
// mono at the sink's rate. The monitor runs on while nothing plays, so the
// recording is one unbroken timeline from its first sample.
class SinkRecorder {
 public:
  using Clock = std::chrono::steady_clock;

  explicit SinkRecorder(const PulseAudioServer& server);
  ~SinkRecorder();  // stops parec
  SinkRecorder(const SinkRecorder&) = delete;
  SinkRecorder& operator=(const SinkRecorder&) = delete;

  // Blocks until `seconds` of sound have arrived; false after `timeout`.
  bool waitFor(double seconds, std::chrono::seconds timeout = std::chrono::seconds(20));
  // What has arrived so far; Recording::start is 0 at the first sample.
  Recording recording() const;
  // When the sample with this index came out of parec, or
  // Clock::time_point::max() while it has not yet.
  Clock::time_point arrivalOf(std::size_t sample) const;

 private:
  void readUntilClosed(int fd);

  struct Arrival {
    std::size_t endSample;
    Clock::time_point at;
  };
  pid_t pid_ = -1;
  mutable std::mutex mutex_;
  std::vector<float> samples_;
  std::vector<Arrival> arrivals_;
  std::thread reader_;
};

}  // namespace tambrel::testing
