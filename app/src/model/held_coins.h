#pragma once

#include <QtGlobal>

#include <vector>

#include "model/payment_records.h"
#include "services/bridge/bridge_records.h"
#include "services/network.h"

namespace kesto {

// The litoshis of `view`'s confirmed coins that kept payments of `network` spend while the
// bridge lists none of those payments: such a payment may not have gone out, and its coins
// stay out of new payments until the bridge shows it or its record expires.
quint64 heldLitoshis(const AddressView& view, const std::vector<Outgoing>& outgoing,
                     Network network);

}  // namespace kesto
