#pragma once

#include <sys/types.h>

#include <string>

#include "tambrel/testing/temporary_folder.hpp"

namespace tambrel::testing {

// A PulseAudio daemon of the test's own, with one null sink and nothing
// else: what a program plays to it can be recorded from the sink's monitor.
// Its runtime folder and home are a temporary folder, and while it runs
// PULSE_SERVER points this process and its children at it. It dies with the
// test process even when the test crashes (the child's parent-death signal).
class PulseAudioServer {
 public:
  static constexpr const char* kSinkName = "tambrel_test";
  static constexpr int kSampleRate = 48000;

  // Throws std::runtime_error, with the daemon's log, when it does not come up.
  PulseAudioServer();
  ~PulseAudioServer();  // kills the daemon and waits for it
  PulseAudioServer(const PulseAudioServer&) = delete;
  PulseAudioServer& operator=(const PulseAudioServer&) = delete;

  const std::string& address() const { return address_; }

 private:
  void waitUntilListening();
  std::string log() const;

  TemporaryFolder folder_;
  std::string address_;
  pid_t pid_ = -1;
};

}  // namespace tambrel::testing
