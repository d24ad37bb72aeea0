/*
 * Records what the server's sink plays by running parec on the sink's monitor and reading its raw
 * output through a pipe. A thread appends samples and their arrival times under mutex_, and the
 * methods that wait or query take the same mutex. Recording goes on until the pipe closes,
 * normally when the destructor ends parec.
 */
#include "tambrel/testing/sink_recorder.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "child_process.hpp"

namespace tambrel::testing {

SinkRecorder::SinkRecorder(const PulseAudioServer& server) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  const int errFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  // A short fragment, so that each sample's arrival time is close to when
  // the sink played it.
  pid_ = spawnTiedToParent(
      {"parec", "--raw", "--format=s16le", "--channels=1",
       "--rate=" + std::to_string(PulseAudioServer::kSampleRate), "--latency-msec=5",
       "--device=" + std::string(PulseAudioServer::kSinkName) + ".monitor"},
      {"PULSE_SERVER=" + server.address()}, pipeFds[1], errFd);
  close(errFd);
  // While this process holds the write end, the reader would never see the end of the pipe, and
  // the join in the destructor would hang.
  close(pipeFds[1]);
  reader_ = std::thread([this, fd = pipeFds[0]] { readUntilClosed(fd); });
}

SinkRecorder::~SinkRecorder() {
  // The child goes first: its end closes the pipe, which lets the reader leave its loop.
  endChild(pid_);
  reader_.join();
}

// A read may stop in the middle of a two-byte sample, so an odd byte is carried over to the next
// round.
void SinkRecorder::readUntilClosed(int fd) {
  std::int16_t buffer[1024];
  std::size_t pendingBytes = 0;
  for (;;) {
    const ssize_t count =
        read(fd, reinterpret_cast<char*>(buffer) + pendingBytes, sizeof(buffer) - pendingBytes);
    if (count <= 0) break;
    const auto bytes = pendingBytes + static_cast<std::size_t>(count);
    const std::size_t whole = bytes / sizeof(std::int16_t);
    {
      const std::lock_guard lock(mutex_);
      for (std::size_t i = 0; i < whole; ++i) samples_.push_back(buffer[i] / 32768.0f);
      // Stores the total so far, not this read's size: reads of 240 and 100 samples leave 240 and
      // 340.
      arrivals_.push_back({samples_.size(), Clock::now()});
    }
    pendingBytes = bytes % sizeof(std::int16_t);
    // After 5 bytes two samples are stored, and the fifth byte moves to the front for the next
    // read to complete.
    if (pendingBytes != 0) std::memmove(buffer, reinterpret_cast<char*>(buffer) + bytes - 1, 1);
  }
  close(fd);
}

// Counts seconds from the start of the recording, not from the call, so it returns at once when
// enough is there already.
bool SinkRecorder::waitFor(double seconds, std::chrono::seconds timeout) {
  const auto wanted = static_cast<std::size_t>(seconds * PulseAudioServer::kSampleRate);
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    {
      const std::lock_guard lock(mutex_);
      if (samples_.size() >= wanted) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

Recording SinkRecorder::recording() const {
  const std::lock_guard lock(mutex_);
  Recording recording;
  recording.samples = samples_;
  recording.sampleRate = PulseAudioServer::kSampleRate;
  return recording;
}

// Totals only grow, so the first one above the index is the read that brought it: with 240 and
// 340, sample 240 came with the second. A sample not yet here gives the latest possible time.
SinkRecorder::Clock::time_point SinkRecorder::arrivalOf(std::size_t sample) const {
  const std::lock_guard lock(mutex_);
  for (const Arrival& arrival : arrivals_) {
    if (arrival.endSample > sample) return arrival.at;
  }
  return Clock::time_point::max();
}

}  // namespace tambrel::testing
