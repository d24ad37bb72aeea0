#pragma once

#include <functional>
#include <vector>

namespace tambrel::bench {

// One side of a comparison: untimed preparation, then the timed operation.
// An operation whose end only it can see (another process's) times itself:
// run answers its seconds, and the clock around it is not used.
struct TimedOperation {
  std::function<void()> prepare;
  std::function<void()> run;
  std::function<double()> runTimingItself = {};
};

// Median seconds of the floor and of the program, measured in the same run:
// wall-clock time, and the CPU time of this process and of the children it
// waited for meanwhile, which the machine's other work disturbs less.
struct PairTiming {
  double floorSeconds = 0;
  double programSeconds = 0;
  double floorCpuSeconds = 0;
  double programCpuSeconds = 0;
};

// Times both operations runs times each, alternating which goes first so that
// neither always finds the caches warmed by the other, after one untimed
// warm-up of each; answers the medians.
PairTiming timePair(int runs, const TimedOperation& floor, const TimedOperation& program);

// Median seconds of one operation alone, timed as timePair does.
double timeAlone(int runs, const TimedOperation& operation);

// The median of values (the mean of the middle two for an even count).
double median(std::vector<double> values);

}  // namespace tambrel::bench
