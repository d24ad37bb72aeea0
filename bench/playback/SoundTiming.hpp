#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

#include "tambrel/testing/nsf_player.hpp"

// What the benchmarks that listen at a sound server share.
namespace tambrel::bench {

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration duration);
double median(std::vector<double> values);
// Runs the event loop for a while, so that signals and timers are served.
void serveEvents(std::chrono::milliseconds duration);
// The index of the first sample from `from` on that is not silence; the
// recording's size when there is none yet.
std::size_t firstSound(const testing::Recording& recording, std::size_t from);

}  // namespace tambrel::bench
