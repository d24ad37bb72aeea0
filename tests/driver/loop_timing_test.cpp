#include "loop_timing.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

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

std::int64_t exactPassStart(const PassCase& c, std::uint64_t k) {
  const Wide num = Wide(c.startNum) * c.passDen + Wide(k) * c.passNum * c.startDen;
  const Wide den = Wide(c.startDen) * c.passDen;
  return static_cast<std::int64_t>((2 * num + den) / (2 * den));
}

// The driver's wrap, as driver.s does it: add the step, carry past the
// denominator, and take the pass length that goes with the carry. Every pass
// starts at round(start + k * pass): exactly when the fraction fits the 32-bit
// accumulator, and within a frame when it has to be approximated (the pass is
// then off by less than 2^-31 frame).
TEST_P(LoopArithmeticTest, EveryPassStartsAtTheRoundedExactTime) {
  const PassCase& c = GetParam();
  const std::int64_t first = exactPassStart(c, 0);
  const auto firstPass = static_cast<std::uint64_t>(exactPassStart(c, 1) - first);
  const LoopTiming timing =
      loopTiming(Loop{0, {c.startNum, c.startDen}, {c.passNum, c.passDen}}, firstPass);
  ASSERT_LE(timing.denominator, 1u << 31);
  ASSERT_LT(timing.accumulator, timing.denominator);

  std::uint64_t accumulator = timing.accumulator;
  ASSERT_LT(accumulator + timing.step, std::uint64_t(1) << 32);
  std::int64_t start = first + static_cast<std::int64_t>(firstPass);
  constexpr std::uint64_t kPasses = 200000;
  for (std::uint64_t k = 1; k <= kPasses; ++k) {
    const std::int64_t expected = exactPassStart(c, k);
    if (start != expected) {
      ASSERT_FALSE(c.exact) << "pass " << k << " starts at " << start << ", not " << expected;
      ASSERT_LE(std::llabs(start - expected), 1) << "pass " << k;
    }
    accumulator += timing.step;
    const bool carry = accumulator >= timing.denominator;
    if (carry) accumulator -= timing.denominator;
    start += static_cast<std::int64_t>(firstPass) +
             (carry ? timing.extraWithCarry : timing.extraWithoutCarry);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Passes, LoopArithmeticTest,
    ::testing::Values(PassCase{"TenAndThreeSevenths", 13, 2, 73, 7, true},
                      PassCase{"HalfFrameStartAndHalfFramePass", 1, 2, 21, 2, true},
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
