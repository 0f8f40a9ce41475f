// A value, or the error that explains why there is none, as std::expected will give it: the
// platform layer answers with the system's reason (Expected in system_error.h), the layers
// above with errors of their own (a record of the run that cannot be made, a usage error, the
// exit code a step of the command line ends with). Result<void, E> is done, or an error.
#pragma once

#include <optional>
#include <utility>
#include <variant>

namespace platform {

template <class T, class E>
class Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit, like std::expected
  Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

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
class Result<void, E> {
 public:
  Result() = default;
  Result(E error) : error_(std::move(error)) {}  // NOLINT

  bool HasValue() const { return !error_.has_value(); }
  explicit operator bool() const { return HasValue(); }
  const E& Error() const { return *error_; }

 private:
  std::optional<E> error_;
};

}  // namespace platform
