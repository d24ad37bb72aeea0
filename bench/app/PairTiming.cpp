/*
 * Times operations in wall and CPU seconds and reduces the samples to medians. Each sample first
 * runs the operation's optional prepare step, outside both clocks. An untimed first round comes
 * before the counted runs, so that costs met only once, such as cold caches, stay out of the
 * medians.
 */
#include "PairTiming.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace tambrel::bench {
namespace {

struct Sample {
  double wall = 0;
  double cpu = 0;
};

double seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

// User and system time of this process and of its waited-for children so far.
double cpuSecondsSoFar() {
  rusage self{};
  rusage children{};
  ::getrusage(RUSAGE_SELF, &self);
  ::getrusage(RUSAGE_CHILDREN, &children);
  // Children count only once they have been waited for, so an operation that starts one must also
  // wait for it to have its CPU time included.
  return seconds(self.ru_utime) + seconds(self.ru_stime) + seconds(children.ru_utime) +
         seconds(children.ru_stime);
}

Sample sampleOf(const TimedOperation& operation) {
  if (operation.prepare) operation.prepare();
  const double cpuStart = cpuSecondsSoFar();
  // An operation that times itself supplies the wall time, and its run member is not called. The
  // CPU time still covers the whole call.
  if (operation.runTimingItself) {
    const double wall = operation.runTimingItself();
    return {wall, cpuSecondsSoFar() - cpuStart};
  }
  const auto start = std::chrono::steady_clock::now();
  operation.run();
  const auto end = std::chrono::steady_clock::now();
  return {std::chrono::duration<double>(end - start).count(), cpuSecondsSoFar() - cpuStart};
}

}  // namespace

// Takes a copy, so sorting leaves the caller's order alone. For 4, 1, 3, 2 it answers 2.5, the
// mean of the middle two; for no values, 0.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double timeAlone(int runs, const TimedOperation& operation) {
  sampleOf(operation);
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) times.push_back(sampleOf(operation).wall);
  return median(times);
}

PairTiming timePair(int runs, const TimedOperation& floor, const TimedOperation& program) {
  sampleOf(floor);
  sampleOf(program);
  std::vector<Sample> floorSamples;
  std::vector<Sample> programSamples;
  for (int run = 0; run < runs; ++run) {
    // The sides take turns at going first, so that neither always follows the other: three runs go
    // floor, program, program, floor, floor, program.
    if (run % 2 == 0) {
      floorSamples.push_back(sampleOf(floor));
      programSamples.push_back(sampleOf(program));
    } else {
      programSamples.push_back(sampleOf(program));
      floorSamples.push_back(sampleOf(floor));
    }
  }
  const auto medianOf = [](const std::vector<Sample>& samples, double Sample::*part) {
    std::vector<double> values;
    for (const Sample& sample : samples) values.push_back(sample.*part);
    return median(values);
  };
  return {medianOf(floorSamples, &Sample::wall), medianOf(programSamples, &Sample::wall),
          medianOf(floorSamples, &Sample::cpu), medianOf(programSamples, &Sample::cpu)};
}

}  // namespace tambrel::bench
