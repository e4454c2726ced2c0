#pragma once

#include <QNetworkReply>

#include "services/user_error.h"

namespace kesto {

// A request that got no usable answer from outside the bridge client: the transport's own
// failure (no connection, the time-out, a refused certificate) with its description, or an
// answer that can't be read (`QNetworkReply::ProtocolFailure`, "cannot parse response").
class TransportError : public UserError {
  public:
    TransportError(QNetworkReply::NetworkError code, QString message)
        : UserError(std::move(message)), code_(code) {}

    QNetworkReply::NetworkError code() const noexcept { return code_; }

  private:
    QNetworkReply::NetworkError code_;
};

}  // namespace kesto
