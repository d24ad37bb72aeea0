#include "loop_timing.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace tambrel::driver {
namespace {

struct PassCase {
  const char* name;
  std::uint64_t startNum, startDen, passNum, passDen;
  bool exact;  // the pass length's fraction fits the driver's 32-bit accumulator
};

void PrintTo(const PassCase& c, std::ostream* out) { *out << c.name; }

class LoopArithmeticTest : public ::testing::TestWithParam<PassCase> {};

__extension__ typedef unsigned __int128 Wide;

// round(start + k * pass + offset), halves up.
std::int64_t exactStart(const PassCase& c, std::uint64_t k, const FrameTime& offset) {
  const Wide den = Wide(c.startDen) * c.passDen * offset.den;
  const Wide num = Wide(c.startNum) * c.passDen * offset.den +
                   Wide(k) * c.passNum * c.startDen * offset.den +
                   Wide(offset.num) * c.startDen * c.passDen;
  return static_cast<std::int64_t>((2 * num + den) / (2 * den));
}

// The driver's arithmetic, as driver.s does it: an event starts floor(offset)
// frames after its pass's start, a frame later when the accumulator has
// reached the event's number; at the wrap the accumulator takes a step. Every
// event of every pass starts at round(start + k * pass + offset): exactly
// when the fraction fits the 32-bit accumulator, and within a frame when it
// has to be approximated (the pass is then off by less than 2^-31 frame).
TEST_P(LoopArithmeticTest, EveryEventOfEveryPassStartsAtItsRoundedExactTime) {
  const PassCase& c = GetParam();
  const LoopTiming timing =
      loopTiming(Loop{0, {c.startNum, c.startDen}, {c.passNum, c.passDen}, {}});
  ASSERT_LE(timing.denominator, 1u << 31);
  ASSERT_LT(timing.accumulator, timing.denominator);
  ASSERT_LT(std::uint64_t(timing.accumulator) + timing.step, std::uint64_t(1) << 32);

  const FrameTime pass{c.passNum, c.passDen};
  const std::vector<FrameTime> offsets = {
      {0, 1}, {1, 3}, {5, 7}, {c.passNum, 2 * c.passDen}, {2, 1}};
  const auto shift = [&](const FrameTime& offset, std::uint64_t accumulator) {
    const std::optional<std::uint32_t> from = timing.lateFrom(offset);
    return static_cast<std::int64_t>(offset.num / offset.den) +
           (from && accumulator >= *from ? 1 : 0);
  };
  std::uint64_t accumulator = timing.accumulator;
  std::int64_t passStart = exactStart(c, 0, {0, 1});
  constexpr std::uint64_t kPasses = 200000;
  for (std::uint64_t k = 0; k <= kPasses; ++k) {
    for (const FrameTime& offset : offsets) {
      const std::int64_t start = passStart + shift(offset, accumulator);
      const std::int64_t expected = exactStart(c, k, offset);
      if (start != expected) {
        ASSERT_FALSE(c.exact) << "pass " << k << ", offset " << offset.num << "/" << offset.den
                              << ": " << start << ", not " << expected;
        ASSERT_LE(std::llabs(start - expected), 1) << "pass " << k;
      }
    }
    passStart += shift(pass, accumulator);
    accumulator += timing.step;
    if (accumulator >= timing.denominator) accumulator -= timing.denominator;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Passes, LoopArithmeticTest,
    ::testing::Values(PassCase{"TenAndThreeSevenths", 13, 2, 73, 7, true},
                      PassCase{"HalfFrameStartAndHalfFramePass", 1, 2, 21, 2, true},
                      PassCase{"WholeFramePassFromAFractionalStart", 5400, 133, 12, 1, true},
                      PassCase{"DenominatorAtTheLimit", 5, 3, 32768 * 9 + 32767, 32768, true},
                      PassCase{"DottedNotesAtTempo137", 0, 1, 14400 * 7 * 5, 137 * 16 * 3, true},
                      PassCase{"TempoChangesMakeALargeDenominator", 3, 7, 98765431, 999 * 997,
                               true},
                      PassCase{"JustOverAWholeFrameCount", 0, 1, 65537 * 12 + 1, 65537, true},
                      PassCase{"DenominatorPastThirtyOneBits", 1, 2, 4294967311ull * 12 + 1,
                               4294967311ull, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tambrel::driver
