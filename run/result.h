// A value, or the error that explains why there is none: the shape platform::Expected gives the
// system's reason, for the errors of the layers above it (a record of the run that cannot be
// made, a usage error, the exit code a step of the command line ends with). TResult<void, E> is
// done, or an error.
#pragma once

#include <optional>
#include <utility>
#include <variant>

template <class T, class E>
class TResult {
 public:
  TResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit, like std::expected
  TResult(E error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool HasValue() const { return state_.index() == 0; }
  explicit operator bool() const { return HasValue(); }
  T& operator*() { return std::get<0>(state_); }
  const T& operator*() const { return std::get<0>(state_); }
  T* operator->() { return &std::get<0>(state_); }
  const T* operator->() const { return &std::get<0>(state_); }
  const E& Error() const { return std::get<1>(state_); }

 private:
  std::variant<T, E> state_;
};

template <class E>
class TResult<void, E> {
 public:
  TResult() = default;
  TResult(E error) : error_(std::move(error)) {}  // NOLINT

  bool HasValue() const { return !error_.has_value(); }
  explicit operator bool() const { return HasValue(); }
  const E& Error() const { return *error_; }

 private:
  std::optional<E> error_;
};
