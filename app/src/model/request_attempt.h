#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

#include "model/model_log.h"
#include "services/bridge/bridge_records.h"
#include "services/user_error.h"

namespace kesto {

// The outcome of one request of the background work, which never throws: the answer, or the
// failure's sentence with the HTTP status of a bridge's refusal (0 for any other failure).
template <class T>
struct RequestAttempt {
    std::optional<T> answer;
    QString failure;
    int status = 0;
};

// Awaits `request` and keeps what it throws as the failure.
template <class T>
QCoro::Task<RequestAttempt<T>> attempt(QCoro::Task<T> request) {
    RequestAttempt<T> outcome;
    try {
        outcome.answer = co_await std::move(request);
    } catch (const APIError& error) {
        outcome.failure = error.message();
        outcome.status = error.status();
    } catch (...) {
        outcome.failure = failureSentence(std::current_exception(), lcModel());
    }
    co_return outcome;
}

}  // namespace kesto
