#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

#include "model/payment_records.h"
#include "services/amount_display.h"
#include "services/bridge/bridge_records.h"
#include "services/network.h"

namespace kesto {

// The litoshis of `view`'s confirmed coins that kept payments of `network` spend while the
// bridge lists none of those payments: such a payment may not have gone out, and its coins
// stay out of new payments until the bridge shows it or its record expires.
quint64 heldLitoshis(const AddressView& view, const std::vector<Outgoing>& outgoing,
                     Network network);

// What a balance says of those coins: "<amount> held by a payment the bridge doesn't show yet;
// released when it does or after an hour", or nothing while none is held.
std::optional<QString> heldCoinsNote(const AmountDisplay& amounts, const AddressView& view,
                                     const std::vector<Outgoing>& outgoing, Network network);

}  // namespace kesto
