#pragma once

#include <cstddef>
#include <vector>

#include "tambrel/testing/nsf_player.hpp"

// What a listener hears in a recording of one voice: where it sounds, at what
// pitch, how loud frame by frame. Times are in seconds from the song's start.
namespace tambrel::testing {

struct Segment {
  double onset = 0;  // first sample of the sound
  double end = 0;    // just after its last sample
  double length() const { return end - onset; }
};

// Stretches of sound separated by at least `minGapSeconds` of stillness.
// Sound is movement of the waveform by more than `threshold` (full scale 1)
// within a millisecond, which tells a held level (a stopped triangle, the
// end of a sample) from a waveform, even a low triangle's slow slope.
std::vector<Segment> soundingSegments(const Recording& recording, double minGapSeconds = 0.012,
                                      double threshold = 0.004);

// The fundamental in Hz over the steady middle of a segment (its first and last
// `trimSeconds` left out), from the rising crossings of the local mid level,
// found with hysteresis, refined by interpolation and fitted by least
// squares. 0 when the segment holds fewer than three periods.
double pitchHz(const Recording& recording, Segment segment, double trimSeconds = 0.02);

// The times of the rising crossings that pitchHz fits, over the same part of
// a segment: for checking that a waveform's phase runs on without a jump.
std::vector<double> risingCrossingTimes(const Recording& recording, Segment segment,
                                        double trimSeconds = 0.02);

// The fraction of each period that the waveform spends above its mid level
// over the steady middle of a segment: a pulse's duty.
double highFraction(const Recording& recording, Segment segment, double trimSeconds = 0.02);

// The peak-to-peak amplitude over the middle half of each of `count` frames,
// the first frame starting at `start`: the volume a software envelope sets
// frame by frame.
std::vector<double> levelPerFrame(const Recording& recording, double start, std::size_t count);

// The normalised autocorrelation of a segment's middle at a lag, 1 for a
// waveform that repeats exactly after `lagSeconds`.
double autocorrelation(const Recording& recording, Segment segment, double lagSeconds,
                       double trimSeconds = 0.02);

}  // namespace tambrel::testing
