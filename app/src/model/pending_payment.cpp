/*
 * Words a payment for the user by its kind, as a title and as a reason with the amount in LTC;
 * only a send names its network.
 */
#include "model/pending_payment.h"
#include "model/model_messages.h"

#include "services/amounts.h"
#include "services/network.h"

namespace kesto {

QString PendingPayment::title() const {
    switch (kind) {
        case Kind::send:
            return model_message::sendTitle(displayName(network));
        case Kind::moveIn:
            return model_message::moveInTitle();
        case Kind::withdraw:
            return model_message::withdrawTitle();
        case Kind::sweep:
            return model_message::sweepTitle();
    }
    // Reached only by a value outside the enumeration. Without a default case, compilers that warn
    // about unhandled enumerators point here when a kind is added.
    return {};
}

QString PendingPayment::reason() const {
    const QString amount = ltcText(litoshis.count());
    switch (kind) {
        case Kind::send:
            return model_message::sendReason(amount, displayName(network));
        case Kind::moveIn:
            return model_message::moveInReason(amount);
        case Kind::withdraw:
            return model_message::withdrawReason(amount);
        case Kind::sweep:
            return model_message::sweepReason(amount);
    }
    return {};
}

}  // namespace kesto
