#include "tambrel/testing/listening.hpp"

#include <algorithm>
#include <cmath>

namespace tambrel::testing {

namespace {

struct Window {
  std::size_t begin = 0, end = 0;
  bool empty() const { return end <= begin; }
};

Window steadyPart(const Recording& recording, Segment segment, double trimSeconds) {
  return {recording.index(segment.onset + trimSeconds), recording.index(segment.end - trimSeconds)};
}

struct Span {
  float low = 0, high = 0;
  float mid() const { return (low + high) / 2; }
};

Span spanOf(const Recording& recording, Window window) {
  const auto first = recording.samples.begin() + static_cast<std::ptrdiff_t>(window.begin);
  const auto last = recording.samples.begin() + static_cast<std::ptrdiff_t>(window.end);
  const auto [low, high] = std::minmax_element(first, last);
  return {*low, *high};
}

// Sample positions, with fractions, where the waveform rises through its mid
// level; a quarter of its span of hysteresis keeps ringing from counting twice.
std::vector<double> risingCrossings(const Recording& recording, Window window) {
  std::vector<double> crossings;
  if (window.empty()) return crossings;
  const Span span = spanOf(recording, window);
  const float mid = span.mid();
  const float hysteresis = (span.high - span.low) / 4;
  const auto& x = recording.samples;
  bool high = x[window.begin] > mid;
  for (std::size_t i = window.begin + 1; i < window.end; ++i) {
    if (high && x[i] < mid - hysteresis) high = false;
    if (!high && x[i] > mid + hysteresis) {
      high = true;
      std::size_t below = i;
      while (below > window.begin && x[below] >= mid) --below;
      if (x[below] >= mid) continue;
      const double fraction = (mid - x[below]) / (x[below + 1] - x[below]);
      crossings.push_back(static_cast<double>(below) + fraction);
    }
  }
  return crossings;
}

}  // namespace

std::vector<Segment> soundingSegments(const Recording& recording, double minGapSeconds,
                                      double threshold) {
  const auto& x = recording.samples;
  const std::size_t span = static_cast<std::size_t>(recording.sampleRate / 1000);
  const std::size_t minGap = recording.index(minGapSeconds);
  std::vector<Segment> segments;
  bool open = false;
  std::size_t onset = 0, lastActive = 0;
  for (std::size_t i = span; i < x.size(); ++i) {
    if (std::fabs(x[i] - x[i - span]) <= threshold) continue;
    if (open && i - lastActive > minGap) {
      segments.push_back({recording.seconds(onset), recording.seconds(lastActive + 1)});
      open = false;
    }
    if (!open) {
      open = true;
      onset = i;
    }
    lastActive = i;
  }
  if (open) segments.push_back({recording.seconds(onset), recording.seconds(lastActive + 1)});
  return segments;
}

double pitchHz(const Recording& recording, Segment segment, double trimSeconds) {
  const auto crossings = risingCrossings(recording, steadyPart(recording, segment, trimSeconds));
  if (crossings.size() < 3) return 0;
  const double period = (crossings.back() - crossings.front()) / double(crossings.size() - 1);
  return recording.sampleRate / period;
}

double highFraction(const Recording& recording, Segment segment, double trimSeconds) {
  const Window window = steadyPart(recording, segment, trimSeconds);
  const auto crossings = risingCrossings(recording, window);
  if (crossings.size() < 2) return 0;
  const Window whole{static_cast<std::size_t>(std::ceil(crossings.front())),
                     static_cast<std::size_t>(std::ceil(crossings.back()))};
  const float mid = spanOf(recording, window).mid();
  const auto above = std::count_if(recording.samples.begin() + std::ptrdiff_t(whole.begin),
                                   recording.samples.begin() + std::ptrdiff_t(whole.end),
                                   [mid](float sample) { return sample > mid; });
  return static_cast<double>(above) / static_cast<double>(whole.end - whole.begin);
}

std::vector<double> levelPerFrame(const Recording& recording, double start, std::size_t count) {
  std::vector<double> levels;
  levels.reserve(count);
  for (std::size_t frame = 0; frame < count; ++frame) {
    const double frameStart = start + static_cast<double>(frame) * kFrameSeconds;
    const Window window{recording.index(frameStart + kFrameSeconds / 4),
                        recording.index(frameStart + 3 * kFrameSeconds / 4)};
    if (window.empty()) {
      levels.push_back(0);
      continue;
    }
    const Span span = spanOf(recording, window);
    levels.push_back(span.high - span.low);
  }
  return levels;
}

double autocorrelation(const Recording& recording, Segment segment, double lagSeconds,
                       double trimSeconds) {
  const Window window = steadyPart(recording, segment, trimSeconds);
  const auto lag = static_cast<std::size_t>(std::llround(lagSeconds * recording.sampleRate));
  if (window.empty() || window.end - window.begin <= lag) return 0;
  const auto& x = recording.samples;
  double mean = 0;
  for (std::size_t i = window.begin; i < window.end; ++i) mean += x[i];
  mean /= double(window.end - window.begin);
  double product = 0, energyA = 0, energyB = 0;
  for (std::size_t i = window.begin; i + lag < window.end; ++i) {
    const double a = x[i] - mean, b = x[i + lag] - mean;
    product += a * b;
    energyA += a * a;
    energyB += b * b;
  }
  if (energyA <= 0 || energyB <= 0) return 0;
  return product / std::sqrt(energyA * energyB);
}

}  // namespace tambrel::testing
