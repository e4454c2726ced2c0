#pragma once

#include <httplib.h>

#include "bridge.h"
#include "events.h"
#include "faults.h"

namespace localbridge {

// Serves the bridge's endpoints below "/api/" on the server.
void add_bridge_routes(httplib::Server& server, Bridge& bridge, EventHub& events);

// Serves the explorer's price and raw Litecoin transactions below "/explorer/".
void add_explorer_routes(httplib::Server& server, Bridge& bridge, double usd_price);

// Puts the failures and delays that the test controls asked for in front of every answer, and
// answers compressed with gzip rather than brotli.
void add_faults(httplib::Server& server, Faults& faults);

}  // namespace localbridge
