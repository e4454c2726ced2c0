#pragma once

#include <QString>

#include "model/model_messages.h"
#include "services/bridge/bridge_records.h"
#include "services/core_client/core_error.h"
#include "services/user_error.h"

namespace kesto {

// A payment prepared or confirmed while the bridge server or the wallet changed: what it was
// built from is no longer what the user sees, so it goes no further.
inline CoreError paymentChanged() {
    return CoreError(model_message::paymentChanged());
}

// A broadcast that failed other than by the bridge's refusal (a status other than 400, a lost or
// unreadable answer): the transaction may be out, so the payment must not be signed again. It
// keeps the status of the failure, 0 when no answer came or it didn't decode.
class BroadcastOutcomeUnknown : public APIError {
  public:
    BroadcastOutcomeUnknown(int status, const QString& bridgeWords)
        : APIError(status, model_message::mayHaveGoneOut(bridgeWords)) {}
};

// A broadcast whose connection never opened (refused, a host not found, a failed TLS handshake):
// nothing of it went out, so its records are gone and its coins are free again.
class BroadcastNotSent : public APIError {
  public:
    explicit BroadcastNotSent(const QString& failure)
        : APIError(0, model_message::wasntSent(failure), RequestSent::never) {}
};

// A payment that isn't signed, before anything is asked or built: the bridge's terms as held now
// can't be used for it, or an earlier broadcast of it may have gone out.
class SigningRefused : public UserError {
  public:
    using UserError::UserError;
};

// A preparation whose screen asked it to stop (the import sheet, gone): nobody reads it.
inline CoreError preparationStopped() {
    return CoreError(model_message::preparationStopped());
}

}  // namespace kesto
