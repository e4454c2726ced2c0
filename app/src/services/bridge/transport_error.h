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

// Whether a request that failed may have reached its server.
enum class RequestSent {
    maybe,
    // Not a byte of it: the connection made for it was refused, its host wasn't found or its
    // TLS handshake failed, and no connection before carried it.
    never,
};

// A request that got no usable answer from outside the bridge client: the transport's own
// failure (no connection, the time-out, a refused certificate) with its description, or an
// answer that can't be read (`TransportFailure::unreadable`, "cannot parse response").
class TransportError : public UserError {
  public:
    TransportError(TransportFailure failure, QString message, RequestSent sent = RequestSent::maybe)
        : UserError(std::move(message)), failure_(failure), sent_(sent) {}

    TransportFailure failure() const noexcept { return failure_; }
    RequestSent sent() const noexcept { return sent_; }

  private:
    TransportFailure failure_;
    RequestSent sent_;
};

}  // namespace kesto
