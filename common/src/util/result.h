/*
 * Keeps the outcome and its payload in one place, so the state that ok() reads is the same one the
 * accessors take from. A Failure converts into a Result of any value type whose error can be built
 * from it, and failure() uses this to carry an error up through functions that return different
 * types. Callers test ok() before they take either side.
 */
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace kesto {

// The failure side of a Result: `return Failure{"message"};`
template <typename E>
struct Failure {
    E error;
};
// A message literal becomes an owned std::string; with the general guide alone E would be const
// char*.
Failure(const char*)->Failure<std::string>;
template <typename E>
Failure(E) -> Failure<E>;

// Either a value or the failure that prevented it.  Failures are values inside the
// libraries; nothing is thrown.
template <typename T, typename E = std::string>
class [[nodiscard]] Result {
  public:
    // Picked by index, not by type, so that Result<std::string>, whose error is a std::string too,
    // stays unambiguous.
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    template <typename F>
    requires std::constructible_from<E, F> Result(Failure<F> failure)
        : state_(std::in_place_index<1>, std::move(failure.error)) {}

    bool ok() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    T& value() & { return checked_value(); }
    // The cast lets both forms share one checked path, which only reads state_.
    const T& value() const& { return const_cast<Result*>(this)->checked_value(); }
    T&& value() && { return std::move(checked_value()); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const E& error() const& {
        assert(!ok());
        return std::get<1>(state_);
    }
    // Passes this failure on from a function with another value type.
    Failure<E> failure() const& { return {error()}; }
    Failure<E> failure() && { return {std::move(std::get<1>(state_))}; }

  private:
    T& checked_value() {
        assert(ok());
        return std::get<0>(state_);
    }
    std::variant<T, E> state_;
};

template <typename E>
class [[nodiscard]] Result<void, E> {
  public:
    Result() = default;
    template <typename F>
    requires std::constructible_from<E, F> Result(Failure<F> failure)
        : error_(std::move(failure.error)) {}

    bool ok() const noexcept { return !error_.has_value(); }
    explicit operator bool() const noexcept { return ok(); }
    const E& error() const& {
        assert(!ok());
        return *error_;
    }
    Failure<E> failure() const& { return {error()}; }
    Failure<E> failure() && { return {std::move(*error_)}; }

  private:
    // Empty means success, so a default-constructed Result<void> is ok.
    std::optional<E> error_;
};

}  // namespace kesto
