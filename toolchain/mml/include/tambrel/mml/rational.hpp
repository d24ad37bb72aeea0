#pragma once

#include <cstdint>
#include <limits>
#include <memory>

namespace tambrel::mml {

// An exact fraction num / den, den > 0, of any size. Sums of fractions with
// the same denominator keep it as it is (the times of a song at one tempo),
// saving the divisions of reducing them; every other result is in lowest
// terms, so the parts stay small. Parts that fit in 64 bits take plain
// arithmetic; only larger ones, such as the times after many tempo changes,
// take the slower arbitrary-precision kind. Comparisons are by value.
class Rational {
 public:
  Rational() = default;
  Rational(std::int64_t whole);  // NOLINT: integers convert on purpose
  Rational(std::int64_t num, std::int64_t den);
  // Copies inline, as a song's times are copied for every event; only the
  // arbitrary-precision form is copied out of line.
  Rational(const Rational& other)
      : num_(other.num_), den_(other.den_), big_(other.big_ ? cloneBig(other) : nullptr) {}
  Rational(Rational&& other) noexcept = default;
  Rational& operator=(const Rational& other) {
    if (this != &other) {
      big_ = other.big_ ? cloneBig(other) : nullptr;
      num_ = other.num_;
      den_ = other.den_;
    }
    return *this;
  }
  Rational& operator=(Rational&& other) noexcept = default;

  // A fraction with den > 0, taken as it is.
  static Rational fromParts(std::int64_t num, std::int64_t den);

  // The same value in lowest terms.
  Rational reduced() const;

  // Whether num() and den() hold the value; a reduced one with larger parts
  // has them only in the arbitrary-precision form.
  bool fitsParts() const { return !big_; }
  std::int64_t num() const { return num_; }
  std::int64_t den() const { return den_; }

  // The nearest fraction with this denominator, for a value whose own parts
  // do not fit in 64 bits.
  Rational nearestWithDenominator(std::int64_t den) const;

  // The nearest integer; halves round up.
  // Inline for 64-bit parts: every event's start is rounded to a frame.
  std::int64_t roundNearest() const {
    // floor(num / den + 1/2) = floor((2 num + den) / (2 den)).
    constexpr std::int64_t kSmall = std::int64_t{1} << 61;
    if (big_ || num_ <= -kSmall || num_ >= kSmall || den_ >= kSmall) return roundNearestWide();
    return floorOf(2 * num_ + den_, 2 * den_);
  }
  std::int64_t floor() const { return big_ ? floorBig() : floorOf(num_, den_); }
  double toDouble() const;

  friend Rational operator+(const Rational& a, const Rational& b);
  friend Rational operator-(const Rational& a, const Rational& b);
  friend Rational operator*(const Rational& a, const Rational& b);
  friend Rational operator/(const Rational& a, const Rational& b);
  // Inline when the denominators match and the sum fits: a channel's times
  // add up one length after another, most at one tempo.
  Rational& operator+=(const Rational& other) {
    std::int64_t sum = 0;
    if (!big_ && !other.big_ && den_ == other.den_ &&
        !__builtin_add_overflow(num_, other.num_, &sum) &&
        sum != std::numeric_limits<std::int64_t>::min()) {
      num_ = sum;
      return *this;
    }
    return *this = *this + other;
  }

  friend bool operator==(const Rational& a, const Rational& b);
  friend bool operator<(const Rational& a, const Rational& b);

  struct Big;  // the arbitrary-precision form
  // Out of line, so that the inline moves need not know Big.
  struct BigDeleter {
    void operator()(Big* value) const;
  };
  using BigPointer = std::unique_ptr<Big, BigDeleter>;

 private:
  static BigPointer cloneBig(const Rational& other);
  static std::int64_t floorOf(std::int64_t num, std::int64_t den) {
    const std::int64_t quotient = num / den;
    return (num % den != 0 && num < 0) ? quotient - 1 : quotient;
  }
  std::int64_t roundNearestWide() const;
  std::int64_t floorBig() const;
  // Back to 64-bit parts when the value's fit.
  static Rational ofBig(BigPointer value);
  // The value in the arbitrary-precision form: its own, or the parts set
  // into scratch.
  const Big& asBig(Big& scratch) const;
  friend Rational bigResult(const Rational& a, const Rational& b, char operation);

  std::int64_t num_ = 0;
  std::int64_t den_ = 1;
  BigPointer big_;  // set only when the parts do not fit in 64 bits
};

}  // namespace tambrel::mml
