#include "loop_timing.hpp"

#include <algorithm>
#include <numeric>

namespace tambrel::driver {

namespace {

__extension__ typedef unsigned __int128 Wide;

struct Fraction {
  std::uint64_t num = 0, den = 1;
};

// The closest fraction to num/den (below 1) whose denominator is at most
// `limit`, from the continued-fraction convergents and their semiconvergents.
Fraction closestFraction(std::uint64_t num, std::uint64_t den, std::uint64_t limit) {
  const std::uint64_t divisor = std::gcd(num, den);
  num /= divisor;
  den /= divisor;
  if (den <= limit) return {num, den};
  std::uint64_t p0 = 0, q0 = 1, p1 = 1, q1 = 0;
  std::uint64_t n = num, d = den;
  Fraction best{0, 1};
  while (d != 0) {
    const std::uint64_t a = n / d;
    const std::uint64_t p2 = a * p1 + p0, q2 = a * q1 + q0;
    if (q2 > limit) {
      const std::uint64_t k = (limit - q0) / q1;
      const Fraction semi{k * p1 + p0, k * q1 + q0};
      const Fraction conv{p1, q1};
      // Compare |semi - x| with |conv - x| exactly in wide integers.
      auto distance = [&](Fraction f) {
        const Wide lhs = Wide(f.num) * den, rhs = Wide(num) * f.den;
        return std::pair{lhs > rhs ? lhs - rhs : rhs - lhs, f.den};
      };
      const auto [ds, qs] = distance(semi);
      const auto [dc, qc] = distance(conv);
      best = (ds * qc < dc * qs) ? semi : conv;
      return best;
    }
    p0 = p1;
    q0 = q1;
    p1 = p2;
    q1 = q2;
    const std::uint64_t r = n % d;
    n = d;
    d = r;
  }
  return {p1, q1};
}

}  // namespace

LoopTiming loopTiming(const Loop& loop, std::uint64_t firstPassFrames) {
  const std::uint64_t pDen = std::max<std::uint64_t>(loop.passLength.den, 1);
  const std::uint64_t sDen = std::max<std::uint64_t>(loop.start.den, 1);
  const std::uint64_t wholeFrames = loop.passLength.num / pDen;
  const Fraction step = closestFraction(loop.passLength.num % pDen, pDen, kMaxLoopDenominator);

  // Pass k starts at floor(y_k), y_k = start + 1/2 + k * passLength. At the
  // first pass's end the driver decides the second pass's length from the
  // fractional part of y_1, which it keeps in units of 1/denominator.
  const Wide num =
      Wide(2) * loop.start.num * pDen + Wide(sDen) * pDen + Wide(2) * loop.passLength.num * sDen;
  const Wide den = Wide(2) * sDen * pDen;
  const Wide fractionOfY1 = num % den;
  const auto accumulator = static_cast<std::uint64_t>(fractionOfY1 * step.den / den);

  LoopTiming timing;
  timing.step = static_cast<std::uint32_t>(step.num);
  timing.denominator = static_cast<std::uint32_t>(step.den);
  timing.accumulator = static_cast<std::uint32_t>(std::min(accumulator, step.den - 1));
  const auto extra = [&](std::uint64_t frames) {
    const auto difference =
        static_cast<long long>(frames) - static_cast<long long>(firstPassFrames);
    return static_cast<int>(std::clamp<long long>(difference, -127, 127));
  };
  timing.extraWithoutCarry = extra(wholeFrames);
  timing.extraWithCarry = extra(wholeFrames + 1);
  return timing;
}

}  // namespace tambrel::driver
