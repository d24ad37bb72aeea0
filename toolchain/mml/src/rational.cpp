/*
 * Does exact fraction arithmetic that runs in 64-bit parts while numbers are small and falls back
 * to GMP when they are not. A value holds either a numerator and a positive denominator, or an
 * owned big value in lowest terms. Operators try 64-bit arithmetic, then 128-bit, then bigResult,
 * whose answer goes through ofBig and returns to parts if it fits. Parts may carry a common
 * factor, since adding over equal denominators skips the reduction, so comparisons cross-multiply.
 * A numerator of -2^63 is kept out of the parts, which lets the rest of the code negate freely.
 */
#include "tambrel/mml/rational.hpp"

#include <gmp.h>

#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

namespace tambrel::mml {

// Owns one GMP fraction: the constructor must run before any other mpq call on it, and the copy
// constructor delegates to it so that mpq_set has an initialised target.
struct Rational::Big {
  Big() { mpq_init(value); }
  Big(const Big& other) : Big() { mpq_set(value, other.value); }
  Big& operator=(const Big&) = delete;
  ~Big() { mpq_clear(value); }
  mpq_t value;
};

void Rational::BigDeleter::operator()(Big* value) const { delete value; }

namespace {

// With no arguments the new value is 0/1; with a Big it is a deep copy.
template <typename... From>
Rational::BigPointer makeBig(const From&... from) {
  return Rational::BigPointer(new Rational::Big(from...));
}

__extension__ typedef __int128 Wide;

constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

bool fitsInt64(Wide value) { return value >= kInt64Min && value <= kInt64Max; }

bool fitsInt64(const mpz_t value) {
  return mpz_sizeinbase(value, 2) < 64;  // leaves out -2^63, so that negating stays safe
}

std::int64_t toInt64(const mpz_t value) {
  // The check has to come first, as mpz_get_si would silently return just the low bits of a larger
  // number.
  if (!fitsInt64(value)) throw std::overflow_error("integer out of range");
  return static_cast<std::int64_t>(mpz_get_si(value));
}

void setInt64(mpz_t out, std::int64_t value) {
  // GMP's setter takes a long, so a platform with a 32-bit long must fail to build rather than cut
  // values short.
  static_assert(sizeof(long) == sizeof(std::int64_t));
  mpz_set_si(out, static_cast<long>(value));
}

Wide gcdOf(Wide a, Wide b) {
  if (a < 0) a = -a;
  if (b < 0) b = -b;
  while (b != 0) {
    const Wide rest = a % b;
    a = b;
    b = rest;
  }
  return a;
}

// Binary GCD: shifts and subtractions instead of the divisions of Euclid's
// way, which a compile would otherwise spend much of its time in.
std::uint64_t binaryGcd(std::uint64_t a, std::uint64_t b) {
  // Zero has no lowest set bit, so __builtin_ctzll is undefined for it; both zeros leave here.
  if (a == 0) return b;
  if (b == 0) return a;
  // The factors of two shared by both numbers are put back at the end. For 12 and 18 the shift is
  // 1, a becomes 3, b goes 9, 6, 3, 0, and 3 << 1 gives 6.
  const int shift = __builtin_ctzll(a | b);
  a >>= __builtin_ctzll(a);
  do {
    b >>= __builtin_ctzll(b);
    if (a > b) std::swap(a, b);
    // Both are odd here, so the difference is even and the next round shifts at least one bit
    // away.
    b -= a;
  } while (b != 0);
  return a << shift;
}

std::uint64_t magnitude(std::int64_t value) {
  // Negating as unsigned is defined even for -2^63, where a signed negation would overflow.
  return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

std::int64_t gcd64(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(binaryGcd(magnitude(a), magnitude(b)));
}

// Nearly every sum in a song is of times at one tempo, whose parts stay
// small: those take 64-bit arithmetic, which is many times faster.
Rational reduced64(std::int64_t num, std::int64_t den) {
  // Needs den above zero. A zero numerator makes the divisor den itself, so 0/8 becomes 0/1.
  const std::int64_t divisor = gcd64(num, den);
  if (divisor == 1) return Rational::fromParts(num, den);
  return Rational::fromParts(num / divisor, den / divisor);
}

bool multiply(std::int64_t a, std::int64_t b, std::int64_t& product) {
  return !__builtin_mul_overflow(a, b, &product);
}

// Parts that pass 64 bits before they are reduced but may fit after; none
// when they do not.
std::optional<Rational> reducedWide(Wide num, Wide den) {
  // Division by a negative fraction brings a negative denominator here; the sign moves to the
  // numerator.
  if (den < 0) {
    num = -num;
    den = -den;
  }
  const Wide divisor = gcdOf(num, den);
  if (divisor > 1) {
    num /= divisor;
    den /= divisor;
  }
  // The 128-bit fitsInt64 accepts -2^63, so that numerator is turned away separately.
  if (!fitsInt64(num) || !fitsInt64(den) || num == kInt64Min) return std::nullopt;
  return Rational::fromParts(static_cast<std::int64_t>(num), static_cast<std::int64_t>(den));
}

}  // namespace

Rational bigResult(const Rational& a, const Rational& b, char operation) {
  // The scratch values must outlive left and right, which may point into them.
  Rational::Big leftScratch, rightScratch;
  const mpq_srcptr left = a.asBig(leftScratch).value;
  const mpq_srcptr right = b.asBig(rightScratch).value;
  auto result = makeBig();
  switch (operation) {
    case '+':
      mpq_add(result->value, left, right);
      break;
    case '-':
      mpq_sub(result->value, left, right);
      break;
    case '*':
      mpq_mul(result->value, left, right);
      break;
    default:
      // Tested here so that the caller gets an exception; GMP itself would raise a fatal divide
      // error.
      if (mpq_sgn(right) == 0) throw std::domain_error("division by zero");
      mpq_div(result->value, left, right);
      break;
  }
  return Rational::ofBig(std::move(result));
}

namespace {

Rational add(const Rational& a, const Rational& b) {
  if (!a.fitsParts() || !b.fitsParts()) return bigResult(a, b, '+');
  std::int64_t sameDenSum = 0;
  // Equal denominators need no scaling, and the sum is left unreduced: 1/4 + 1/4 is stored as 2/4.
  if (a.den() == b.den() && !__builtin_add_overflow(a.num(), b.num(), &sameDenSum) &&
      sameDenSum != kInt64Min) {
    return Rational::fromParts(sameDenSum, b.den());
  }
  // Scaling to the least common denominator keeps the products small: for 1/6 + 1/4, common is 2,
  // the scales are 2 and 3, and the sum is (2 + 3)/12.
  const std::int64_t common = gcd64(a.den(), b.den());
  const std::int64_t aScale = b.den() / common;
  const std::int64_t bScale = a.den() / common;
  std::int64_t left = 0, right = 0, sum = 0, den = 0;
  if (multiply(a.num(), aScale, left) && multiply(b.num(), bScale, right) &&
      !__builtin_add_overflow(left, right, &sum) && sum != kInt64Min &&
      multiply(a.den(), aScale, den)) {
    return reduced64(sum, den);
  }
  Wide wideSum = 0;
  if (!__builtin_add_overflow(Wide{a.num()} * aScale, Wide{b.num()} * bScale, &wideSum)) {
    if (std::optional<Rational> wide = reducedWide(wideSum, Wide{a.den()} * aScale)) return *wide;
  }
  return bigResult(a, b, '+');
}

}  // namespace

Rational::Rational(std::int64_t whole) : num_(whole), den_(1) {
  // Goes through the two-argument constructor, which stores this one value as a big.
  if (whole == kInt64Min) *this = Rational(whole, 1);
}

Rational::Rational(std::int64_t num, std::int64_t den) {
  if (den == 0) throw std::domain_error("division by zero");
  // Neither part can be negated in 64 bits when it is -2^63, so GMP settles sign and reduction;
  // -2^63/2 still ends up as parts.
  if (num == kInt64Min || den == kInt64Min) {
    auto value = makeBig();
    setInt64(mpq_numref(value->value), num);
    setInt64(mpq_denref(value->value), den);
    mpq_canonicalize(value->value);
    *this = ofBig(std::move(value));
    return;
  }
  if (den < 0) {
    num = -num;
    den = -den;
  }
  *this = reduced64(num, den);
}

Rational::BigPointer Rational::cloneBig(const Rational& other) { return makeBig(*other.big_); }

// Checks and reduces nothing: the caller must pass a positive den and a num other than -2^63.
Rational Rational::fromParts(std::int64_t num, std::int64_t den) {
  Rational value;
  value.num_ = num;
  value.den_ = den;
  return value;
}

// Takes ownership of a value already in lowest terms, and keeps it only if a part is too large.
Rational Rational::ofBig(BigPointer value) {
  const mpz_srcptr num = mpq_numref(value->value);
  const mpz_srcptr den = mpq_denref(value->value);
  if (fitsInt64(num) && fitsInt64(den)) return fromParts(toInt64(num), toInt64(den));
  Rational result;
  result.big_ = std::move(value);
  return result;
}

// The result refers either to this object's own big value or to scratch, so both must stay alive
// while it is used.
const Rational::Big& Rational::asBig(Big& scratch) const {
  if (big_) return *big_;
  setInt64(mpq_numref(scratch.value), num_);
  setInt64(mpq_denref(scratch.value), den_);
  // GMP's fraction functions expect lowest terms, which the parts do not promise.
  mpq_canonicalize(scratch.value);
  return scratch;
}

Rational Rational::reduced() const {
  if (big_) return *this;  // kept in lowest terms
  return reduced64(num_, den_);
}

// The result is reduced again, so its denominator may be a divisor of den: 1/2 with den 4 rounds
// to 2/4 and comes back as 1/2.
Rational Rational::nearestWithDenominator(std::int64_t den) const {
  return Rational((*this * Rational(den)).roundNearest(), den);
}

// Must be called only when big_ is set. The quotient is cleared before the throw, since mpz_t has
// no destructor to free it.
std::int64_t Rational::floorBig() const {
  mpz_t quotient;
  mpz_init(quotient);
  mpz_fdiv_q(quotient, mpq_numref(big_->value), mpq_denref(big_->value));
  const bool fits = fitsInt64(quotient);
  const std::int64_t result = fits ? toInt64(quotient) : 0;
  mpz_clear(quotient);
  if (!fits) throw std::overflow_error("integer out of range");
  return result;
}

std::int64_t Rational::roundNearestWide() const {
  if (big_) {
    mpz_t num, den;
    mpz_init(num);
    mpz_init(den);
    // Computes floor((2n + d) / 2d), which sends halves upward: 5/2 gives 3 and -3/2 gives -1.
    mpz_mul_2exp(num, mpq_numref(big_->value), 1);
    mpz_add(num, num, mpq_denref(big_->value));
    mpz_mul_2exp(den, mpq_denref(big_->value), 1);
    mpz_fdiv_q(num, num, den);
    const bool fits = fitsInt64(num);
    const std::int64_t result = fits ? toInt64(num) : 0;
    mpz_clear(num);
    mpz_clear(den);
    if (!fits) throw std::overflow_error("integer out of range");
    return result;
  }
  const Wide num = 2 * Wide{num_} + den_;
  const Wide den = 2 * Wide{den_};
  // C++ division truncates toward zero, so a negative inexact quotient is lowered by one to get
  // the floor: -7/4 gives -10/8, truncated to -1, then -2.
  const Wide quotient = (num % den != 0 && num < 0) ? num / den - 1 : num / den;
  if (!fitsInt64(quotient)) throw std::overflow_error("integer out of range");
  return static_cast<std::int64_t>(quotient);
}

double Rational::toDouble() const {
  if (big_) return mpq_get_d(big_->value);
  return static_cast<double>(num_) / static_cast<double>(den_);
}

Rational operator+(const Rational& a, const Rational& b) { return add(a, b); }

Rational operator-(const Rational& a, const Rational& b) {
  if (!b.big_) return add(a, Rational::fromParts(-b.num_, b.den_));  // num_ is never -2^63
  return bigResult(a, b, '-');
}

Rational operator*(const Rational& a, const Rational& b) {
  if (!a.big_ && !b.big_) {
    std::int64_t num = 0, den = 0;
    if (multiply(a.num_, b.num_, num) && multiply(a.den_, b.den_, den) && num != kInt64Min) {
      return reduced64(num, den);
    }
    if (std::optional<Rational> wide = reducedWide(Wide{a.num_} * b.num_, Wide{a.den_} * b.den_)) {
      return *wide;
    }
  }
  return bigResult(a, b, '*');
}

Rational operator/(const Rational& a, const Rational& b) {
  // A zero divisor skips this path and reaches bigResult, which throws.
  if (!a.big_ && !b.big_ && b.num_ != 0) {
    if (std::optional<Rational> wide = reducedWide(Wide{a.num_} * b.den_, Wide{a.den_} * b.num_)) {
      return *wide;
    }
  }
  return bigResult(a, b, '/');
}

bool operator==(const Rational& a, const Rational& b) {
  // Cross-multiplying makes 2/4 equal 1/2, and 128 bits hold any product of two 64-bit parts.
  if (!a.big_ && !b.big_) return Wide{a.num_} * b.den_ == Wide{b.num_} * a.den_;
  Rational::Big leftScratch, rightScratch;
  return mpq_cmp(a.asBig(leftScratch).value, b.asBig(rightScratch).value) == 0;
}

bool operator<(const Rational& a, const Rational& b) {
  // The direction of the comparison holds because both denominators are positive.
  if (!a.big_ && !b.big_) return Wide{a.num_} * b.den_ < Wide{b.num_} * a.den_;
  Rational::Big leftScratch, rightScratch;
  return mpq_cmp(a.asBig(leftScratch).value, b.asBig(rightScratch).value) < 0;
}

}  // namespace tambrel::mml
