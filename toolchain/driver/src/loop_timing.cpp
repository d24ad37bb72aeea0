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

LoopTiming loopTiming(const Loop& loop) {
  const std::uint64_t pDen = std::max<std::uint64_t>(loop.passLength.den, 1);
  const std::uint64_t sDen = std::max<std::uint64_t>(loop.start.den, 1);
  const Fraction step = closestFraction(loop.passLength.num % pDen, pDen, kMaxLoopDenominator);

  // The fractional part of y_0 = start + 1/2, and its whole units of
  // 1/denominator.
  const std::uint64_t phaseNum = (2 * (loop.start.num % sDen) + sDen) % (2 * sDen);
  const std::uint64_t phaseDen = 2 * sDen;
  const auto accumulator = static_cast<std::uint64_t>(Wide(phaseNum) * step.den / phaseDen);

  LoopTiming timing;
  timing.step = static_cast<std::uint32_t>(step.num);
  timing.denominator = static_cast<std::uint32_t>(step.den);
  timing.accumulator = static_cast<std::uint32_t>(std::min(accumulator, step.den - 1));
  timing.startPhase = {phaseNum, phaseDen};
  return timing;
}

std::optional<std::uint32_t> LoopTiming::lateFrom(const FrameTime& offset) const {
  // The event is late in pass k when frac(y_k) + frac(offset) >= 1, where
  // frac(y_k) = (a_k + e) / D for the accumulator a_k, e = D x startPhase -
  // a_0 being below 1. With D x frac(offset) = A + alpha, that is
  // a_k >= D - A - [alpha + e >= 1].
  const std::uint64_t oDen = std::max<std::uint64_t>(offset.den, 1);
  const std::uint64_t rest = offset.num % oDen;
  if (rest == 0) return std::nullopt;
  const Wide scaled = Wide(denominator) * rest;
  const auto whole = static_cast<std::uint64_t>(scaled / oDen);
  const auto alpha = static_cast<std::uint64_t>(scaled % oDen);  // over oDen
  const std::uint64_t pDen = std::max<std::uint64_t>(startPhase.den, 1);
  const Wide eScaled = Wide(denominator) * startPhase.num - Wide(accumulator) * pDen;  // over pDen
  // alpha / oDen + eScaled / pDen >= 1, both terms below 1.
  const bool carry = Wide(alpha) * pDen >= (Wide(pDen) - eScaled) * oDen;
  const std::uint64_t from = denominator - whole - (carry ? 1 : 0);
  if (from >= denominator) return std::nullopt;
  return static_cast<std::uint32_t>(from);
}

}  // namespace tambrel::driver
