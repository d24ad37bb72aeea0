#include "tambrel/mml/rational.hpp"

#include <limits>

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

Rational reduced(Wide num, Wide den) {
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
  return Rational(narrow(num), narrow(den));
}

// The 128-bit products of 64-bit factors cannot overflow; only sums of two
// such products need a check.
Wide checkedAdd(Wide a, Wide b) {
  Wide sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) throw RationalOverflow();
  return sum;
}

}  // namespace

Rational::Rational(std::int64_t whole) : num_(whole), den_(1) {}

Rational::Rational(std::int64_t num, std::int64_t den) {
  if (den == 0) throw std::domain_error("division by zero");
  Wide n = num;
  Wide d = den;
  if (d < 0) {
    n = -n;
    d = -d;
  }
  const Wide divisor = gcdOf(n, d);
  if (divisor > 1) {
    n /= divisor;
    d /= divisor;
  }
  num_ = narrow(n);
  den_ = narrow(d);
}

std::int64_t Rational::floor() const {
  const std::int64_t quotient = num_ / den_;
  return (num_ % den_ != 0 && num_ < 0) ? quotient - 1 : quotient;
}

std::int64_t Rational::roundNearest() const { return (*this + Rational(1, 2)).floor(); }

Rational operator+(const Rational& a, const Rational& b) {
  return reduced(checkedAdd(Wide{a.num_} * b.den_, Wide{b.num_} * a.den_), Wide{a.den_} * b.den_);
}

Rational operator-(const Rational& a, const Rational& b) {
  return reduced(checkedAdd(Wide{a.num_} * b.den_, -(Wide{b.num_} * a.den_)),
                 Wide{a.den_} * b.den_);
}

Rational operator*(const Rational& a, const Rational& b) {
  return reduced(Wide{a.num_} * b.num_, Wide{a.den_} * b.den_);
}

Rational operator/(const Rational& a, const Rational& b) {
  return reduced(Wide{a.num_} * b.den_, Wide{a.den_} * b.num_);
}

bool operator<(const Rational& a, const Rational& b) {
  return Wide{a.num_} * b.den_ < Wide{b.num_} * a.den_;
}

}  // namespace tambrel::mml
