/*
 * Measures what a recording sounds like: where it sounds, its pitch, the share of time its
 * waveform is high, its level per frame and how well it repeats itself. Functions that take a
 * Segment trim it and turn it into a window of sample indices. Pitch, crossing times and high
 * fraction then share one path: local levels first, then the rising crossings found with them.
 * Nothing is kept between calls. A window too short to measure gives 0 or an empty list, not an
 * error.
 */
#include "tambrel/testing/listening.hpp"

#include <algorithm>
#include <cmath>

namespace tambrel::testing {

namespace {

// Half-open sample indices: begin is in, end is out. Trimming can push end before begin, so
// empty() has to be asked before the two unsigned values are subtracted.
struct Window {
  std::size_t begin = 0, end = 0;
  bool empty() const { return end <= begin; }
};

// Leaves the first and last trimSeconds out of the measurement. Recording::index clamps to the
// samples, so the window never reaches past them. At 44100 Hz from start 0, a segment of 1.0 to
// 1.5 s trimmed by 0.1 s becomes 48510 to 61740.
Window steadyPart(const Recording& recording, Segment segment, double trimSeconds) {
  return {recording.index(segment.onset + trimSeconds), recording.index(segment.end - trimSeconds)};
}

struct Span {
  float low = 0, high = 0;
  float mid() const { return (low + high) / 2; }
};

// The window must hold at least one sample: on an empty range minmax_element answers its end,
// which may not be dereferenced.
Span spanOf(const Recording& recording, Window window) {
  const auto first = recording.samples.begin() + static_cast<std::ptrdiff_t>(window.begin);
  const auto last = recording.samples.begin() + static_cast<std::ptrdiff_t>(window.end);
  const auto [low, high] = std::minmax_element(first, last);
  return {*low, *high};
}

// The mid level and a quarter of the span of the waveform around each sample
// of a window, from the extremes over three blocks of 25 ms: gme's high-pass
// lets the level drift, so one mid level for a whole note would not do.
struct LocalLevels {
  // Both are indexed from the window's begin, not from the start of the recording.
  std::vector<float> mid, hysteresis;
};

LocalLevels localLevels(const Recording& recording, Window window) {
  // At 44100 Hz a block is 1102 samples. The minimum of 1 keeps very low rates from dividing by
  // zero below.
  const std::size_t block = std::max<std::size_t>(1, std::size_t(recording.sampleRate) / 40);
  // Rounded up, so that a partial last block has a span too: 3000 samples in blocks of 1102 make
  // 3.
  const std::size_t blocks = (window.end - window.begin + block - 1) / block;
  std::vector<Span> spans(blocks);
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t begin = window.begin + b * block;
    spans[b] = spanOf(recording, {begin, std::min(window.end, begin + block)});
  }
  LocalLevels levels;
  levels.mid.resize(window.end - window.begin);
  levels.hysteresis.resize(window.end - window.begin);
  for (std::size_t b = 0; b < blocks; ++b) {
    Span around = spans[b];
    // The first and last blocks have a neighbour on one side only; without the test for 0, b - 1
    // would wrap round.
    for (std::size_t n = (b == 0 ? 0 : b - 1); n <= std::min(blocks - 1, b + 1); ++n) {
      around.low = std::min(around.low, spans[n].low);
      around.high = std::max(around.high, spans[n].high);
    }
    const std::size_t end = std::min(levels.mid.size(), (b + 1) * block);
    for (std::size_t i = b * block; i < end; ++i) {
      levels.mid[i] = around.mid();
      // With extremes of -0.2 and 0.6 the mid is 0.2 and this is 0.2, so the waveform must fall
      // below 0 and then climb above 0.4 to count as a new rise.
      levels.hysteresis[i] = (around.high - around.low) / 4;
    }
  }
  return levels;
}

// Sample positions, with fractions, where the waveform rises through its
// local mid level; hysteresis keeps ringing from counting twice.
std::vector<double> risingCrossings(const Recording& recording, Window window,
                                    const LocalLevels& levels) {
  std::vector<double> crossings;
  if (window.empty()) return crossings;
  const auto& x = recording.samples;
  auto mid = [&](std::size_t i) { return levels.mid[i - window.begin]; };
  // A window that begins high must first see a fall, so the rise that came before it is not
  // counted.
  bool high = x[window.begin] > mid(window.begin);
  for (std::size_t i = window.begin + 1; i < window.end; ++i) {
    const float hysteresis = levels.hysteresis[i - window.begin];
    if (high && x[i] < mid(i) - hysteresis) high = false;
    if (!high && x[i] > mid(i) + hysteresis) {
      high = true;
      // The rise is noticed only once it has cleared the hysteresis; walk back to the last sample
      // under the mid level, beside the real crossing.
      std::size_t below = i;
      while (below > window.begin && x[below] >= mid(below)) --below;
      // No sample under the mid level was found back to the window's start, so there is no
      // crossing to place between two samples.
      if (x[below] >= mid(below)) continue;
      // Linear interpolation: with mid 0, -0.1 at sample 200 and 0.3 at 201 give 0.25, a crossing
      // at 200.25.
      const double fraction = (mid(below) - x[below]) / (x[below + 1] - x[below]);
      crossings.push_back(static_cast<double>(below) + fraction);
    }
  }
  return crossings;
}

}  // namespace

// Looks for change rather than level, so a held constant level counts as silence. A segment runs
// from its first active sample to just after its last one.
std::vector<Segment> soundingSegments(const Recording& recording, double minGapSeconds,
                                      double threshold) {
  const auto& x = recording.samples;
  // Comparing across a millisecond (44 samples at 44100 Hz) also catches slopes too gentle to show
  // between neighbours.
  const std::size_t span = static_cast<std::size_t>(recording.sampleRate / 1000);
  const auto minGap = static_cast<std::size_t>(std::llround(minGapSeconds * recording.sampleRate));
  std::vector<Segment> segments;
  bool open = false;
  std::size_t onset = 0, lastActive = 0;
  for (std::size_t i = span; i < x.size(); ++i) {
    if (std::fabs(x[i] - x[i - span]) <= threshold) continue;
    // A gap is judged only when activity returns. With a minGap of 441, activity at 1000 and 1441
    // stays in one segment, while 1000 and 1442 make two.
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
  // No later activity closes the last segment, so it is closed here, without its silent tail.
  if (open) segments.push_back({recording.seconds(onset), recording.seconds(lastActive + 1)});
  return segments;
}

// Answers 0 when the trimmed window holds fewer than three rising crossings.
double pitchHz(const Recording& recording, Segment segment, double trimSeconds) {
  const Window window = steadyPart(recording, segment, trimSeconds);
  if (window.empty()) return 0;
  const auto crossings = risingCrossings(recording, window, localLevels(recording, window));
  if (crossings.size() < 3) return 0;
  // The least-squares slope of crossing time against count: a stepped
  // waveform's crossings wander by a step as the level drifts, and the fit
  // averages that out where the first and last crossing alone would not.
  const double n = static_cast<double>(crossings.size());
  const double meanIndex = (n - 1) / 2;
  double meanTime = 0;
  for (double t : crossings) meanTime += t;
  meanTime /= n;
  double covariance = 0, variance = 0;
  for (std::size_t i = 0; i < crossings.size(); ++i) {
    const double di = static_cast<double>(i) - meanIndex;
    covariance += di * (crossings[i] - meanTime);
    variance += di * di;
  }
  // The slope is the period in samples. Crossings at 10, 110 and 210 give covariance 200 and
  // variance 2, so a period of 100, which is 441 Hz at 44100.
  return recording.sampleRate / (covariance / variance);
}

// Times are in seconds from the recording's first sample; recording.start is not added.
std::vector<double> risingCrossingTimes(const Recording& recording, Segment segment,
                                        double trimSeconds) {
  const Window window = steadyPart(recording, segment, trimSeconds);
  if (window.empty()) return {};
  std::vector<double> times = risingCrossings(recording, window, localLevels(recording, window));
  for (double& time : times) time /= recording.sampleRate;
  return times;
}

// Counts only between the first and last rising crossing, so that whole periods are weighed and a
// cut one at either end does not shift the share.
double highFraction(const Recording& recording, Segment segment, double trimSeconds) {
  const Window window = steadyPart(recording, segment, trimSeconds);
  if (window.empty()) return 0;
  const LocalLevels levels = localLevels(recording, window);
  const auto crossings = risingCrossings(recording, window, levels);
  if (crossings.size() < 2) return 0;
  // Rounding both ends up keeps the length right: 100.25 and 300.25 give samples 101 to 300, 200
  // in all. With 50 of them above mid the answer is 0.25.
  const Window whole{static_cast<std::size_t>(std::ceil(crossings.front())),
                     static_cast<std::size_t>(std::ceil(crossings.back()))};
  std::size_t above = 0;
  for (std::size_t i = whole.begin; i < whole.end; ++i) {
    if (recording.samples[i] > levels.mid[i - window.begin]) ++above;
  }
  return static_cast<double>(above) / static_cast<double>(whole.end - whole.begin);
}

// Answers the peak-to-peak level of each frame, always count entries; a frame outside the
// recording gives 0.
std::vector<double> levelPerFrame(const Recording& recording, double start, std::size_t count) {
  std::vector<double> levels;
  levels.reserve(count);
  for (std::size_t frame = 0; frame < count; ++frame) {
    const double frameStart = start + static_cast<double>(frame) * kFrameSeconds;
    // Only the middle half of the frame is measured, so that a change near a frame's edge does not
    // leak into its neighbour.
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

// Near 1 when the sound repeats after the lag, near -1 when it comes back inverted. The lag must
// be shorter than the trimmed window, or the answer is 0.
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
  // A constant signal has no energy around its mean, and would divide by zero.
  if (energyA <= 0 || energyB <= 0) return 0;
  return product / std::sqrt(energyA * energyB);
}

}  // namespace tambrel::testing
