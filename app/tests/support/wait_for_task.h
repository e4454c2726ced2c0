#pragma once

#include <QEventLoop>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace kesto {

// Runs the event loop until `task` ends and gives its result, or throws what it threw.
// QCoro::waitFor of QCoro 0.8 never returns when the task throws after it first suspends.
template <typename T>
T waitForTask(QCoro::Task<T> task) {
    QEventLoop loop;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr failure;
    bool finished = false;
    auto run = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                result.emplace(true);
            } else {
                result.emplace(co_await std::move(task));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
        loop.quit();
    };
    QCoro::Task<> running = run();
    if (!finished) loop.exec();
    if (failure) std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

}  // namespace kesto
