#include "PairTiming.hpp"

#include <algorithm>
#include <chrono>
#include <vector>

namespace tambrel::bench {
namespace {

double secondsOf(const TimedOperation& operation) {
  if (operation.prepare) operation.prepare();
  if (operation.runTimingItself) return operation.runTimingItself();
  const auto start = std::chrono::steady_clock::now();
  operation.run();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(end - start).count();
}

}  // namespace

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double timeAlone(int runs, const TimedOperation& operation) {
  secondsOf(operation);
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) times.push_back(secondsOf(operation));
  return median(times);
}

PairTiming timePair(int runs, const TimedOperation& floor, const TimedOperation& program) {
  secondsOf(floor);
  secondsOf(program);
  std::vector<double> floorTimes;
  std::vector<double> programTimes;
  for (int run = 0; run < runs; ++run) {
    if (run % 2 == 0) {
      floorTimes.push_back(secondsOf(floor));
      programTimes.push_back(secondsOf(program));
    } else {
      programTimes.push_back(secondsOf(program));
      floorTimes.push_back(secondsOf(floor));
    }
  }
  return {median(floorTimes), median(programTimes)};
}

}  // namespace tambrel::bench
