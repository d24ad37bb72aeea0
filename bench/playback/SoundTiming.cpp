/*
 * Reduces clock durations, sample lists and recordings to single figures, and lets a benchmark
 * wait while Qt events are still served.
 */
#include "SoundTiming.hpp"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace tambrel::bench {

double milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // Needs at least one value. An even count gives the upper middle one: 1, 2, 3, 4 gives 3.
  return values[values.size() / 2];
}

void serveEvents(std::chrono::milliseconds duration) {
  QEventLoop loop;
  QTimer::singleShot(duration, &loop, &QEventLoop::quit);
  loop.exec();
}

std::size_t firstSound(const testing::Recording& recording, std::size_t from) {
  for (std::size_t i = from; i < recording.samples.size(); ++i) {
    if (std::abs(recording.samples[i]) > 0.004f) return i;
  }
  return recording.samples.size();
}

}  // namespace tambrel::bench
