#pragma once

#include <httplib.h>

#include <string>

#include "bridge.h"
#include "events.h"
#include "faults.h"

namespace localbridge {

// Routes of a server, each behind the failures and delays that the test controls put on its
// path. A failure answers in the route's place once the library has read the request's body, as
// it does before any route, and then ends the connection: answered before its body, a request
// left the body to be read as the next one.
class RoutesBehindFaults {
  public:
    // The server also answers compressed with gzip rather than brotli.
    RoutesBehindFaults(httplib::Server& server, Faults& faults);

    void get(const std::string& pattern, httplib::Server::Handler handler);
    void post(const std::string& pattern, httplib::Server::Handler handler);

  private:
    httplib::Server::Handler behind_faults(httplib::Server::Handler handler) const;

    httplib::Server& server_;
    Faults& faults_;
};

// Serves the bridge's endpoints below "/api/".
void add_bridge_routes(RoutesBehindFaults& routes, Bridge& bridge, EventHub& events);

// Serves the explorer's price and raw Litecoin transactions below "/explorer/".
void add_explorer_routes(RoutesBehindFaults& routes, Bridge& bridge, double usd_price);

}  // namespace localbridge
