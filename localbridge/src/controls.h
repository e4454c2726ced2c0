#pragma once

#include <httplib.h>

#include "bridge.h"
#include "faults.h"

namespace localbridge {

// The test controls, on a server of their own (plain HTTP on 127.0.0.1), all POST with a
// JSON body sent as "Content-Type: application/json". A request of another type is refused
// with 415 and one that carries an Origin header (a web page's) with 403, so that no page in a
// browser on this computer can drive them:
//   /mine     {"blocks": n, "chain": "litecoin" | "kesto" (both when absent)}
//   /pay      {"chain", "address" (either form), "amount": decimal LTC} -> {"txid"}
//   /pause    {"reason"}            /resume {}
//   /syncing  {"syncing": bool, "progress": 0 to 1}
//   /fail     {"path", "status", "error" (no body when absent), "times" (1 when absent)}
//   /delay    {"path" (every path when absent), "milliseconds" (0 ends it)}
void add_control_routes(httplib::Server& server, Bridge& bridge, Faults& faults);

}  // namespace localbridge
