#pragma once

#include <cstdint>
#include <stdexcept>

namespace tambrel::mml {

// Thrown when a result does not fit in 64 bits.
class RationalOverflow : public std::overflow_error {
 public:
  RationalOverflow() : std::overflow_error("rational number out of range") {}
};

// An exact fraction num / den, den > 0. Sums of fractions with the same
// denominator keep it as it is (the times of a song at one tempo), saving the
// divisions of reducing them; every other result is in lowest terms, so the
// parts stay small. Comparisons are by value. An operation whose reduced
// result does not fit in 64 bits throws RationalOverflow.
class Rational {
 public:
  constexpr Rational() = default;
  Rational(std::int64_t whole);  // NOLINT: integers convert on purpose
  Rational(std::int64_t num, std::int64_t den);

  // A fraction with den > 0, taken as it is.
  static Rational fromParts(std::int64_t num, std::int64_t den);

  // The same value in lowest terms.
  Rational reduced() const;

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

  friend bool operator==(const Rational& a, const Rational& b);
  friend bool operator<(const Rational& a, const Rational& b);

 private:
  std::int64_t num_ = 0;
  std::int64_t den_ = 1;
};

}  // namespace tambrel::mml
