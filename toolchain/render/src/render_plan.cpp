/*
 * Turns the asked-for or detected song length into a sample count and a fade start, and gives the
 * gain of each sample. Planning rejects bad loop counts and lengths first, then works in seconds,
 * checks the size against the WAV limit and rounds to samples last.
 */
#include "render_plan.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace tambrel::render {
namespace {

// A WAV file counts its bytes in 32 bits; the header takes some of them.
constexpr double kMaxWavDataBytes = std::numeric_limits<std::uint32_t>::max() - 1024.0;

struct Seconds {
  double total = 0;
  double fadeStart = 0;
};

// An intro of 10 s and a loop of 20 s played twice start the fade at 50 s and end at 53 s.
Seconds looping(double intro, double loop, int loopCount) {
  const double fadeStart = intro + loop * loopCount;
  return {fadeStart + kFadeOutSeconds, fadeStart};
}

// The first known length wins: the options', then libgme's whole length, then its intro and loop,
// then its default play length. Equal total and fadeStart mean no fade.
Seconds seconds(const RenderOptions& options, double framePeriod, const TrackLength& track) {
  if (options.length) {
    const double intro = options.length->intro.inSeconds(framePeriod);
    if (!options.length->loop) return {intro, intro};
    return looping(intro, options.length->loop->inSeconds(framePeriod), options.loopCount);
  }
  if (track.length > 0) return {track.length, track.length};
  // An unknown intro is negative and counts as 0 here.
  if (track.loop > 0) return looping(std::max(track.intro, 0.0), track.loop, options.loopCount);
  return {track.playLength + kFadeOutSeconds, track.playLength};
}

}  // namespace

double RenderPlan::gainAt(std::int64_t index) const {
  if (index < fadeStart) return 1.0;
  const std::int64_t last = samples - 1;
  // A fade of one sample would divide by zero below. With 100 samples and a fade from 95, last is
  // 99, so sample 95 has gain 1, 97 has 0.5 and 99 has 0.
  if (last <= fadeStart) return 0.0;
  return static_cast<double>(last - index) / static_cast<double>(last - fadeStart);
}

Result<RenderPlan> planRender(const RenderOptions& options, double framePeriodSeconds,
                              const TrackLength& track) {
  if (options.loopCount < 1) {
    return failed("the loop count must be at least 1, not " + std::to_string(options.loopCount));
  }
  if (options.length && (options.length->intro.count() < 0 ||
                         (options.length->loop && options.length->loop->count() <= 0))) {
    return failed("the song's intro may not be negative and its loop must be longer than 0");
  }
  const Seconds length = seconds(options, framePeriodSeconds, track);
  const double rate = static_cast<int>(options.sampleRate);
  const double bytesPerSample = static_cast<int>(options.depth) / 8;
  // At 44100 Hz and 16 bits, 88200 bytes a second reach the limit after about 13.5 hours. Testing
  // before rounding keeps the sample counts in range.
  if (length.total * rate * bytesPerSample > kMaxWavDataBytes) {
    return failed("the song would play too long for a WAV file, which holds at most 4 GiB");
  }
  return RenderPlan{std::llround(length.total * rate), std::llround(length.fadeStart * rate)};
}

}  // namespace tambrel::render
