#pragma once

#include <optional>
#include <string>
#include <vector>

#include "PairTiming.hpp"

namespace tambrel::bench {

// How a figure is judged against its target.
enum class Judgement {
  TimeAtMost,         // program time / floor time, at most the target
  ThroughputAtLeast,  // program throughput / floor throughput, at least the target
  SizeAtMost,         // peak memory / the output's size, at most the target
};

// One line of the report: what was measured, against what, and how it came out.
struct Figure {
  std::string what;
  std::string floor;
  Judgement judgement = Judgement::TimeAtMost;
  double target = 0;
  // Medians: seconds for the two time kinds; for SizeAtMost the floor is the
  // output's size and the program value the peak, both in bytes. Absent when
  // the program's side could not be measured (see note).
  double floorValue = 0;
  std::optional<double> programValue;
  // Median CPU seconds of each side, for the two time kinds (see PairTiming).
  std::optional<double> floorCpu;
  std::optional<double> programCpu;
  // Bytes moved, for the throughput kind (the same on both sides).
  double bytes = 0;
  std::string note;

  // Takes the medians of a timed pair.
  void take(const PairTiming& timing);
  std::optional<double> ratio() const;
  // The same ratio in CPU time, when both sides' CPU time is known.
  std::optional<double> cpuRatio() const;
  bool met() const;
};

// Prints the figures as a Markdown table, then a line per note.
void printReport(const std::vector<Figure>& figures, int runs);

}  // namespace tambrel::bench
