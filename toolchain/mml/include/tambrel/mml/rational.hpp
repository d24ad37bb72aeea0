#pragma once

#include <cstdint>
#include <stdexcept>

namespace tambrel::mml {

// Thrown when a result does not fit in 64 bits.
class RationalOverflow : public std::overflow_error {
 public:
  RationalOverflow() : std::overflow_error("rational number out of range") {}
};

// An exact fraction num / den in lowest terms, den > 0. Every operation
// computes in 128 bits and throws RationalOverflow when the reduced result
// does not fit back into 64.
class Rational {
 public:
  constexpr Rational() = default;
  Rational(std::int64_t whole);  // NOLINT: integers convert on purpose
  Rational(std::int64_t num, std::int64_t den);

  // A fraction already in lowest terms with den > 0, taken as it is.
  static Rational fromReduced(std::int64_t num, std::int64_t den);

  std::int64_t num() const { return num_; }
  std::int64_t den() const { return den_; }

  // The nearest integer; halves round up.
  std::int64_t roundNearest() const;
  std::int64_t floor() const;
  double toDouble() const { return static_cast<double>(num_) / static_cast<double>(den_); }

  friend Rational operator+(const Rational& a, const Rational& b);
  friend Rational operator-(const Rational& a, const Rational& b);
  friend Rational operator*(const Rational& a, const Rational& b);
  friend Rational operator/(const Rational& a, const Rational& b);
  Rational& operator+=(const Rational& other) { return *this = *this + other; }
  Rational& operator-=(const Rational& other) { return *this = *this - other; }

  friend bool operator==(const Rational& a, const Rational& b) = default;
  friend bool operator<(const Rational& a, const Rational& b);
  friend bool operator<=(const Rational& a, const Rational& b) { return !(b < a); }
  friend bool operator>(const Rational& a, const Rational& b) { return b < a; }
  friend bool operator>=(const Rational& a, const Rational& b) { return !(a < b); }

 private:
  std::int64_t num_ = 0;
  std::int64_t den_ = 1;
};

}  // namespace tambrel::mml
