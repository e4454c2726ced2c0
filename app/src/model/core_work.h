#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace kesto {

// The pool for the model's long wallet-core calls (planning, signing, decoding many
// transactions), which would stall the window on the main thread.
QThreadPool& coreWorkPool();

// What `work` returns, computed on the core-work pool while the caller's coroutine waits; what
// it throws is thrown here. `work` holds copies of what it reads: the caller may be gone when
// it ends, so the caller re-checks its model, server and wallet after the wait.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work&>> offMainThread(Work work) {
    using Result = std::invoke_result_t<Work&>;
    struct Outcome {
        std::optional<Result> value;
        std::exception_ptr failure;
    };
    auto outcome = std::make_shared<Outcome>();
    auto run = [work = std::move(work), outcome]() mutable {
        try {
            outcome->value.emplace(work());
        } catch (...) {
            outcome->failure = std::current_exception();
        }
    };
    QFuture<void> done = QtConcurrent::run(&coreWorkPool(), std::move(run));
    co_await done;
    if (outcome->failure) std::rethrow_exception(outcome->failure);
    co_return std::move(*outcome->value);
}

}  // namespace kesto
