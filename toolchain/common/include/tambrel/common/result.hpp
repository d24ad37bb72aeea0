#pragma once

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace tambrel {

// Why something could not be done, in words a user can act on: the system's
// reason (strerror) or the tool's own message.
struct Failure {
  std::string reason;
  bool operator==(const Failure&) const = default;
};

// The failure side of a Result, as std::unexpected is for std::expected.
template <typename E>
class Unexpected {
 public:
  explicit Unexpected(E error) : error_(std::move(error)) {}
  const E& error() const& { return error_; }
  E&& error() && { return std::move(error_); }

 private:
  E error_;
};

template <typename E>
Unexpected(E) -> Unexpected<E>;

// Shorthand for the common case of a Failure given by its reason.
inline Unexpected<Failure> failed(std::string reason) {
  return Unexpected<Failure>(Failure{std::move(reason)});
}

// A value, or the reason it could not be made. The interface is the part of
// C++23's std::expected that we use, so that it can be swapped for it once
// the compilers we build with have it.
template <typename T, typename E = Failure>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;

  template <typename U = T>
  requires std::is_constructible_v<T, U&&> Result(U&& value)
      : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  template <typename G>
  Result(Unexpected<G> failure) : state_(std::in_place_index<1>, std::move(failure).error()) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { return checked(std::get<0>(state_)); }
  const T& value() const& { return checked(std::get<0>(state_)); }
  T&& value() && { return std::move(checked(std::get<0>(state_))); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  template <typename U>
  T value_or(U&& fallback) const& {
    return has_value() ? std::get<0>(state_) : static_cast<T>(std::forward<U>(fallback));
  }

  const E& error() const& {
    assert(!has_value());
    return std::get<1>(state_);
  }

 private:
  template <typename V>
  V& checked(V& value) const {
    assert(has_value());
    return value;
  }
  std::variant<T, E> state_;
};

// Success with no value, or the reason for the failure.
template <typename E>
class [[nodiscard]] Result<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  Result() = default;
  template <typename G>
  Result(Unexpected<G> failure) : error_(std::move(failure).error()), failed_(true) {}

  bool has_value() const { return !failed_; }
  explicit operator bool() const { return has_value(); }
  void value() const { assert(has_value()); }

  const E& error() const& {
    assert(!has_value());
    return error_;
  }

 private:
  E error_{};
  bool failed_ = false;
};

}  // namespace tambrel
