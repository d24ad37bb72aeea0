/*
 * Turns measured medians into ratios, verdicts and a Markdown table. The judgement of a figure
 * decides the unit its values are shown in, which way its ratio is taken and on which side of the
 * target it must fall. Times are held in seconds and sizes in bytes until they are formatted. A
 * figure without a usable ratio gets a dash in place of a verdict.
 */
#include "Figure.hpp"

#include <cstdio>

namespace tambrel::bench {
namespace {

std::string formatted(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string floorText(const Figure& figure) {
  switch (figure.judgement) {
    case Judgement::TimeAtMost:
      return formatted("%.2f ms", figure.floorValue * 1e3);
    // The stored value is still a time and becomes a rate only here: 200,000,000 bytes in 0.1 s
    // print as 2000 MB/s.
    case Judgement::ThroughputAtLeast:
      return formatted("%.0f MB/s", figure.bytes / figure.floorValue / 1e6);
    // Megabytes are decimal, so 10 MiB, or 10,485,760 bytes, print as 10.5 MB.
    case Judgement::SizeAtMost:
      return formatted("%.1f MB", figure.floorValue / 1e6);
  }
  return {};
}

std::string programText(const Figure& figure) {
  if (!figure.programValue) return "not measured";
  const double value = *figure.programValue;
  switch (figure.judgement) {
    case Judgement::TimeAtMost:
      return formatted("%.2f ms", value * 1e3);
    case Judgement::ThroughputAtLeast:
      return formatted("%.0f MB/s", figure.bytes / value / 1e6);
    case Judgement::SizeAtMost:
      return formatted("%.1f MB", value / 1e6);
  }
  return {};
}

std::string targetText(const Figure& figure) {
  // Two significant digits without trailing zeros: 1.5 stays 1.5, and 2.0 prints as 2.
  const std::string times = formatted("%.2g", figure.target);
  return figure.judgement == Judgement::ThroughputAtLeast ? "≥ " + times + " ×"
                                                          : "≤ " + times + " ×";
}

}  // namespace

void Figure::take(const PairTiming& timing) {
  floorValue = timing.floorSeconds;
  programValue = timing.programSeconds;
  floorCpu = timing.floorCpuSeconds;
  programCpu = timing.programCpuSeconds;
}

std::optional<double> Figure::cpuRatio() const {
  // Zero is turned away on both sides, since either may be the divisor, depending on the
  // judgement.
  if (!floorCpu || !programCpu || *floorCpu <= 0 || *programCpu <= 0) return std::nullopt;
  if (judgement == Judgement::ThroughputAtLeast) return *floorCpu / *programCpu;
  return *programCpu / *floorCpu;
}

// With a floor of 0.20 s and a program time of 0.25 s, the time kind gives 1.25 and the throughput
// kind 0.80, so a slower program moves away from its target in both.
std::optional<double> Figure::ratio() const {
  if (!programValue || *programValue <= 0 || floorValue <= 0) return std::nullopt;
  // Throughput over the same bytes: the floor's time over the program's.
  if (judgement == Judgement::ThroughputAtLeast) return floorValue / *programValue;
  return *programValue / floorValue;
}

// A missing ratio counts as not met; printReport looks at the ratio first and so shows a dash for
// it, not a "no".
bool Figure::met() const {
  const std::optional<double> value = ratio();
  if (!value) return false;
  return judgement == Judgement::ThroughputAtLeast ? *value >= target : *value <= target;
}

void printReport(const std::vector<Figure>& figures, int runs) {
  std::printf("Medians of %d runs; each ratio against its floor from the same run.\n\n", runs);
  std::printf(
      "| What | Floor | Floor median | Program median | Ratio | CPU ratio | Target | Met |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  for (const Figure& figure : figures) {
    const std::optional<double> value = figure.ratio();
    const std::optional<double> cpu = figure.cpuRatio();
    // The strings made here live until the whole printf statement ends, so the pointers from
    // c_str() hold for the call.
    std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", figure.what.c_str(),
                figure.floor.c_str(), floorText(figure).c_str(), programText(figure).c_str(),
                value ? formatted("%.2f ×", *value).c_str() : "–",
                cpu ? formatted("%.2f ×", *cpu).c_str() : "–", targetText(figure).c_str(),
                value ? (figure.met() ? "yes" : "**no**") : "–");
  }
  // Set by the first note, so that one blank line parts the table from the list, and none is
  // printed when there are no notes.
  bool heading = false;
  for (const Figure& figure : figures) {
    if (figure.note.empty()) continue;
    if (!heading) std::printf("\n");
    heading = true;
    std::printf("- %s: %s\n", figure.what.c_str(), figure.note.c_str());
  }
  std::fflush(stdout);
}

}  // namespace tambrel::bench
