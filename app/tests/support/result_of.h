#pragma once

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <type_traits>
#include <variant>

namespace kesto::test {

namespace detail {

template <class T>
using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class T>
struct Outcome {
    std::optional<Value<T>> value;
    std::exception_ptr failure;
    bool finished = false;
};

template <class T>
QCoro::Task<> settle(QCoro::Task<T> task, Outcome<T>& outcome, QEventLoop& loop) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome.value.emplace();
        } else {
            outcome.value.emplace(co_await std::move(task));
        }
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    outcome.finished = true;
    loop.quit();
}

}  // namespace detail

// Runs the event loop until `task` finishes, then gives its result or throws what it threw.
// QCoro 0.8's own waitFor never returns from a task that throws.
template <class T>
T resultOf(QCoro::Task<T> task) {
    QEventLoop loop;
    detail::Outcome<T> outcome;
    detail::settle(std::move(task), outcome, loop);
    if (!outcome.finished) loop.exec();
    if (outcome.failure) std::rethrow_exception(outcome.failure);
    if constexpr (!std::is_void_v<T>) return std::move(*outcome.value);
}

// The E that `task` throws; a test failure, and nothing, when it throws anything else or
// succeeds.
template <class E, class T>
std::optional<E> thrownBy(QCoro::Task<T> task) {
    try {
        resultOf(std::move(task));
    } catch (const E& error) {
        return error;
    } catch (const std::exception& error) {
        ADD_FAILURE() << "threw another error: " << error.what();
        return std::nullopt;
    }
    ADD_FAILURE() << "threw nothing";
    return std::nullopt;
}

}  // namespace kesto::test
