#include "services/detached_task.h"

#include <exception>

#include "services/log_text.h"

namespace kesto {
namespace {

QCoro::Task<> awaitLogged(QCoro::Task<> task, const QLoggingCategory& log, const char* doing) {
    try {
        co_await std::move(task);
    } catch (...) {
        qCDebug(log).nospace().noquote()
            << doing << " failed: " << loggableFailure(std::current_exception());
    }
}

}  // namespace

void runDetached(QCoro::Task<> task, const QLoggingCategory& log, const char* doing) {
    // Dropped at once: QCoro keeps the coroutine until it ends.
    awaitLogged(std::move(task), log, doing);
}

}  // namespace kesto
