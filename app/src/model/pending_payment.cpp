#include "model/pending_payment.h"

#include "services/amounts.h"
#include "services/network.h"

namespace kesto {

QString PendingPayment::title() const {
    switch (kind) {
        case Kind::send:
            return QStringLiteral("Send on ") + displayName(network);
        case Kind::moveIn:
            return QStringLiteral("Move to KESTO");
        case Kind::withdraw:
            return QStringLiteral("Withdraw to Litecoin");
        case Kind::sweep:
            return QStringLiteral("Sweep the imported wallet");
    }
    return {};
}

QString PendingPayment::reason() const {
    const QString amount = ltcText(litoshis.count());
    switch (kind) {
        case Kind::send:
            return QStringLiteral("send ") + amount + QStringLiteral(" LTC on ") +
                   displayName(network);
        case Kind::moveIn:
            return QStringLiteral("move ") + amount + QStringLiteral(" LTC to KESTO");
        case Kind::withdraw:
            return QStringLiteral("withdraw ") + amount + QStringLiteral(" LTC to Litecoin");
        case Kind::sweep:
            return QStringLiteral("move ") + amount +
                   QStringLiteral(" LTC from the imported wallet into this one");
    }
    return {};
}

}  // namespace kesto
