#pragma once

#include "services/user_error.h"

namespace kesto {

// What kept a request from a usable answer.
enum class TransportFailure {
    connectionRefused,
    connectionFailed,
    hostNotFound,
    timedOut,
    handshakeFailed,
    addressUnusable,
    tooManyRedirects,
    redirectedElsewhere,
    closedEarly,
    unreadable,
    tooLarge,
    dropped,
};

// A request that got no usable answer from outside the bridge client: the transport's own
// failure (no connection, the time-out, a refused certificate) with its description, or an
// answer that can't be read (`TransportFailure::unreadable`, "cannot parse response").
class TransportError : public UserError {
  public:
    TransportError(TransportFailure failure, QString message)
        : UserError(std::move(message)), failure_(failure) {}

    TransportFailure failure() const noexcept { return failure_; }

  private:
    TransportFailure failure_;
};

}  // namespace kesto
