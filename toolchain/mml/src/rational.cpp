#include "tambrel/mml/rational.hpp"

#include <limits>
#include <utility>

namespace tambrel::mml {
namespace {

__extension__ typedef __int128 Wide;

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

std::int64_t narrow(Wide value) {
  if (value > std::numeric_limits<std::int64_t>::max() ||
      value < std::numeric_limits<std::int64_t>::min()) {
    throw RationalOverflow();
  }
  return static_cast<std::int64_t>(value);
}

// The slow, always exact way, for results whose parts pass 64 bits before
// they are reduced.
Rational reducedWide(Wide num, Wide den) {
  if (den == 0) throw std::domain_error("division by zero");
  if (den < 0) {
    num = -num;
    den = -den;
  }
  const Wide divisor = gcdOf(num, den);
  if (divisor > 1) {
    num /= divisor;
    den /= divisor;
  }
  return Rational::fromParts(narrow(num), narrow(den));
}

// Binary GCD: shifts and subtractions instead of the divisions of Euclid's
// way, which a compile would otherwise spend much of its time in.
std::uint64_t binaryGcd(std::uint64_t a, std::uint64_t b) {
  if (a == 0) return b;
  if (b == 0) return a;
  const int shift = __builtin_ctzll(a | b);
  a >>= __builtin_ctzll(a);
  do {
    b >>= __builtin_ctzll(b);
    if (a > b) std::swap(a, b);
    b -= a;
  } while (b != 0);
  return a << shift;
}

std::uint64_t magnitude(std::int64_t value) {
  return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

std::int64_t gcd64(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(binaryGcd(magnitude(a), magnitude(b)));
}

// Nearly every sum in a song is of times at one tempo, whose parts stay
// small: those take 64-bit arithmetic, which is many times faster.
Rational reduced64(std::int64_t num, std::int64_t den) {
  const std::int64_t divisor = gcd64(num, den);
  if (divisor == 1) return Rational::fromParts(num, den);
  return Rational::fromParts(num / divisor, den / divisor);
}

bool multiply(std::int64_t a, std::int64_t b, std::int64_t& product) {
  return !__builtin_mul_overflow(a, b, &product);
}

Rational add(const Rational& a, std::int64_t bNum, std::int64_t bDen) {
  std::int64_t sameDenSum = 0;
  if (a.den() == bDen && !__builtin_add_overflow(a.num(), bNum, &sameDenSum)) {
    return Rational::fromParts(sameDenSum, bDen);
  }
  const std::int64_t common = gcd64(a.den(), bDen);
  const std::int64_t aScale = bDen / common;
  const std::int64_t bScale = a.den() / common;
  std::int64_t left = 0, right = 0, sum = 0, den = 0;
  if (multiply(a.num(), aScale, left) && multiply(bNum, bScale, right) &&
      !__builtin_add_overflow(left, right, &sum) && multiply(a.den(), aScale, den)) {
    return reduced64(sum, den);
  }
  Wide wideSum = 0;
  if (__builtin_add_overflow(Wide{a.num()} * aScale, Wide{bNum} * bScale, &wideSum)) {
    throw RationalOverflow();
  }
  return reducedWide(wideSum, Wide{a.den()} * aScale);
}

}  // namespace

Rational::Rational(std::int64_t whole) : num_(whole), den_(1) {}

Rational::Rational(std::int64_t num, std::int64_t den) {
  if (den == 0) throw std::domain_error("division by zero");
  if (den < 0) {
    if (num == std::numeric_limits<std::int64_t>::min() ||
        den == std::numeric_limits<std::int64_t>::min()) {
      throw RationalOverflow();
    }
    num = -num;
    den = -den;
  }
  *this = reduced64(num, den);
}

Rational Rational::fromParts(std::int64_t num, std::int64_t den) {
  Rational value;
  value.num_ = num;
  value.den_ = den;
  return value;
}

Rational Rational::reduced() const { return reduced64(num_, den_); }

std::int64_t Rational::floor() const {
  const std::int64_t quotient = num_ / den_;
  return (num_ % den_ != 0 && num_ < 0) ? quotient - 1 : quotient;
}

std::int64_t Rational::roundNearest() const {
  // floor(num / den + 1/2) = floor((2 num + den) / (2 den)).
  constexpr std::int64_t kSmall = std::int64_t{1} << 61;
  if (num_ > -kSmall && num_ < kSmall && den_ < kSmall) {
    return fromParts(2 * num_ + den_, 2 * den_).floor();
  }
  const Wide num = 2 * Wide{num_} + den_;
  const Wide den = 2 * Wide{den_};
  const Wide quotient = num / den;
  return narrow((num % den != 0 && num < 0) ? quotient - 1 : quotient);
}

Rational operator+(const Rational& a, const Rational& b) { return add(a, b.num_, b.den_); }

Rational operator-(const Rational& a, const Rational& b) {
  if (b.num_ == std::numeric_limits<std::int64_t>::min()) throw RationalOverflow();
  return add(a, -b.num_, b.den_);
}

Rational operator*(const Rational& a, const Rational& b) {
  std::int64_t num = 0, den = 0;
  if (multiply(a.num_, b.num_, num) && multiply(a.den_, b.den_, den)) return reduced64(num, den);
  return reducedWide(Wide{a.num_} * b.num_, Wide{a.den_} * b.den_);
}

Rational operator/(const Rational& a, const Rational& b) {
  return reducedWide(Wide{a.num_} * b.den_, Wide{a.den_} * b.num_);
}

bool operator==(const Rational& a, const Rational& b) {
  return Wide{a.num_} * b.den_ == Wide{b.num_} * a.den_;
}

bool operator<(const Rational& a, const Rational& b) {
  return Wide{a.num_} * b.den_ < Wide{b.num_} * a.den_;
}

}  // namespace tambrel::mml
