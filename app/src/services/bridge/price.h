#pragma once

#include <QCoroTask>
#include <QUrl>

#include "services/explorer.h"
#include "services/ltc_price.h"

namespace kesto {

// The explorer's dollar price of one LTC, from GET "/api/v1/prices" below `explorer` (an answer
// that stands still for 15 s, runs past 120 s or passes 1 MiB fails): its "USD" member, a
// number above 0 and below 10^10, in cents rounded half away from zero, fetched now.
// Throws: TransportError when no answer came, and with TransportFailure::unreadable ("cannot
// parse response") for a status other than 200 or an answer of another shape or value;
// DecodingError for a body that isn't JSON.
QCoro::Task<LTCPrice> fetchPrice(QUrl explorer = explorerUrl());

}  // namespace kesto
