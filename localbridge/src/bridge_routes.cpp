/*
 * Connects HTTP paths to calls of the bridge, taking arguments from the path's captures or from a
 * JSON body. RoutesBehindFaults wraps a handler before the server gets it, so a request first
 * waits out the delay set for its path and reaches the handler only if no failure is due. The
 * handlers keep references to the bridge, the event hub and the faults, which must therefore live
 * as long as the server can call them. The event stream works differently from the other routes:
 * its handler only installs a provider, which the library then calls repeatedly until the stream
 * ends.
 */
#include "bridge_routes.h"

#include <openssl/ssl.h>
#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "http_answers.h"
#include "refusal.h"

namespace localbridge {
namespace {

using namespace std::chrono_literals;

// Under the clients' 60 s time-out, so that a quiet stream stays open.
constexpr auto keep_alive_interval = 15s;

// Takes "br" out of the encodings `request` accepts. The library compresses brotli at its
// slowest quality, which costs seconds for a large address answer; gzip costs milliseconds, as
// on a real server. The request is the library's own, which it hands over as const.
void accept_gzip_not_brotli(const httplib::Request& request) {
    auto& headers = const_cast<httplib::Headers&>(request.headers);
    const auto accepted = headers.find("Accept-Encoding");
    // Without the header there is nothing to take out, and none is added.
    if (accepted == headers.end()) return;
    std::string kept;
    std::stringstream encodings(accepted->second);
    for (std::string encoding; std::getline(encodings, encoding, ',');) {
        // Leading spaces are skipped and two letters compared, so "br;q=0.8" goes as well as "br".
        // "gzip, deflate, br" becomes "gzip, deflate"; a header with "br" alone becomes empty.
        const auto start = encoding.find_first_not_of(' ');
        if (start == std::string::npos || encoding.compare(start, 2, "br") == 0) continue;
        kept += (kept.empty() ? "" : ", ") + encoding.substr(start);
    }
    accepted->second = kept;
}

// The chain that a path prefix names: "api/" for KESTO, "api/ltc/" for Litecoin.
struct ChainRoute {
    const char* prefix;
    ChainName chain;
};
// The same three routes are made under both prefixes: "tx", for one, gives "/api/tx" and
// "/api/ltc/tx".
constexpr ChainRoute chain_routes[] = {{"/api/", ChainName::kesto},
                                       {"/api/ltc/", ChainName::litecoin}};

// Server-sent events. The handler returns at once; the provider it sets then runs on the
// connection's thread, once for the greeting and after that once for each wait.
void add_event_stream(RoutesBehindFaults& routes, EventHub& events) {
    routes.get("/api/events", [&events](const httplib::Request&, httplib::Response& response) {
        response.set_header("Cache-Control", "no-cache");
        // Taken when the request arrives, before the greeting goes out, so that the first wait
        // starts from there. Position and greeting flag are shared pointers because they must last
        // from one provider call to the next, after this handler has returned.
        auto position = std::make_shared<std::uint64_t>(events.position());
        auto greeted = std::make_shared<bool>(false);
        response.set_chunked_content_provider(
            "text/event-stream",
            [&events, position, greeted](std::size_t, httplib::DataSink& sink) {
                // The first call writes without waiting, so the client gets its headers and a
                // first line at once instead of after up to 15 s. A line that starts with a colon
                // is a comment in the event format, which clients ignore.
                if (!*greeted) {
                    *greeted = true;
                    const std::string hello = ": connected\n\n";
                    return sink.write(hello.data(), hello.size());
                }
                auto lines = events.wait(*position, keep_alive_interval);
                // Looked at after the wait, since the hub may close during it. done() ends the
                // chunked answer properly; returning false would count as a broken connection.
                if (events.closed()) {
                    sink.done();
                    return true;
                }
                // A wait that ran out with no event still sends an empty comment, which is what
                // keeps the connection busy.
                if (lines.empty()) lines.push_back(":\n\n");
                for (const std::string& line : lines)
                    if (!sink.write(line.data(), line.size())) return false;
                return true;
            });
    });
}

}  // namespace

RoutesBehindFaults::RoutesBehindFaults(httplib::Server& server, Faults& faults)
    : server_(server), faults_(faults) {
    // Runs before a route is chosen; Unhandled tells the library to go on to the routes as usual.
    server_.set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
        accept_gzip_not_brotli(request);
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // The library writes an answer's "Connection: close" but goes on reading the connection
    // unless the request asked to close it. It calls its logger once an answer is out: shutting
    // the socket's reading side there, it finds the connection's end where it would read the
    // next request.
    server_.set_logger([](const httplib::Request& request, const httplib::Response& response) {
        // Only for TLS connections, and only where the answer alone asks for the close, as a
        // failure from behind_faults does. Only the reading side is shut, so what has been written
        // can still reach the client.
        if (request.ssl != nullptr && response.get_header_value("Connection") == "close" &&
            request.get_header_value("Connection") != "close")
            ::shutdown(SSL_get_fd(request.ssl), SHUT_RD);
    });
}

void RoutesBehindFaults::get(const std::string& pattern, httplib::Server::Handler handler) {
    server_.Get(pattern, behind_faults(std::move(handler)));
}

void RoutesBehindFaults::post(const std::string& pattern, httplib::Server::Handler handler) {
    server_.Post(pattern, behind_faults(std::move(handler)));
}

// Gives a handler that applies the faults of the request's path and then calls the given one. The
// faults are held by reference, so settings changed while the server runs apply to the next
// request.
httplib::Server::Handler RoutesBehindFaults::behind_faults(httplib::Server::Handler handler) const {
    return [&faults = faults_, handler = std::move(handler)](const httplib::Request& request,
                                                             httplib::Response& response) {
        // The faults know paths without the leading slash: "/api/info" is looked up as "api/info".
        // The test for an empty path keeps substr within its range.
        const std::string path = request.path.substr(request.path.empty() ? 0 : 1);
        // The delay comes before the failure is taken, so a path with both answers late and with
        // the failure. The sleep holds the server thread that serves this request.
        if (const auto delay = faults.delay_for(path); delay.count() > 0)
            std::this_thread::sleep_for(delay);
        const auto failure = faults.take_failure(path);
        if (!failure) {
            handler(request, response);
            return;
        }
        // A failure without an error text answers with the bare status and no body.
        if (failure->error.empty())
            response.status = failure->status;
        else
            answer_error(response, failure->status, failure->error);
        // Set on failures alone; the logger set in the constructor looks for this header to end
        // the connection.
        response.set_header("Connection", "close");
    };
}

// Registers the routes on the server. Captures such as "([^/]+)" stop at a slash, so an argument
// is one path segment, found in matches[1]; matches[0] is the whole path.
void add_bridge_routes(RoutesBehindFaults& routes, Bridge& bridge, EventHub& events) {
    routes.get("/api/info", json_handler([&](const httplib::Request&) { return bridge.info(); }));
    routes.get("/api/status",
               json_handler([&](const httplib::Request&) { return bridge.status(); }));

    for (const ChainRoute& route : chain_routes) {
        const std::string prefix = route.prefix;
        // Copied out of the loop variable and captured by value, since the handlers run long after
        // the loop has ended.
        const ChainName chain = route.chain;
        routes.get(prefix + "address/([^/]+)", json_handler([&bridge, chain](const auto& request) {
                       return bridge.address_view(chain, request.matches[1]);
                   }));
        routes.get(
            prefix + "rawtx/([^/]+)", json_handler([&bridge, chain](const auto& request) {
                return nlohmann::json{{"hex", bridge.raw_transaction(chain, request.matches[1])}};
            }));
        routes.post(prefix + "tx", json_handler([&bridge, chain](const auto& request) {
                        const auto hex = text_field(body_object(request), "hex");
                        return nlohmann::json{{"txid", bridge.broadcast(chain, hex)}};
                    }));
    }

    routes.post("/api/ltc/watch", json_handler([&](const httplib::Request& request) {
                    return bridge.watch(text_field(body_object(request), "address"));
                }));
    routes.post("/api/deposit-address", json_handler([&](const httplib::Request& request) {
                    const auto address = text_field(body_object(request), "address");
                    return nlohmann::json{{"depositAddress", bridge.deposit_address(address)}};
                }));
    routes.get("/api/deposits/([^/]+)", json_handler([&](const httplib::Request& request) {
                   return bridge.deposits(request.matches[1]);
               }));
    routes.get("/api/pegout/([^/]+)", json_handler([&](const httplib::Request& request) {
                   return bridge.pegout(request.matches[1]);
               }));
    routes.post("/api/ltc/scan", json_handler([&](const httplib::Request& request) {
                    // Kept in a variable because `addresses` points into it until the loop below
                    // is done.
                    const auto body = body_object(request);
                    const auto addresses = body.find("addresses");
                    if (addresses == body.end() || !addresses->is_array())
                        throw Refusal(400, "\"addresses\" must be a list of texts");
                    std::vector<std::string> texts;
                    for (const auto& address : *addresses) {
                        // One entry that isn't a text refuses the whole request before a scan is
                        // started. An empty list passes and is handed on as it is.
                        if (!address.is_string())
                            throw Refusal(400, "\"addresses\" must be a list of texts");
                        texts.push_back(address.get<std::string>());
                    }
                    return nlohmann::json{{"id", bridge.start_scan(texts)}};
                }));
    routes.get("/api/ltc/scan/([^/]+)", json_handler([&](const httplib::Request& request) {
                   return bridge.scan_status(request.matches[1]);
               }));
    add_event_stream(routes, events);
}

void add_explorer_routes(RoutesBehindFaults& routes, Bridge& bridge, double usd_price) {
    routes.get("/explorer/api/v1/prices", json_handler([usd_price](const httplib::Request&) {
                   // The time is that of the request, in whole seconds since 1970, while the price
                   // stays the one given at the start.
                   const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch());
                   return nlohmann::json{{"time", now.count()}, {"USD", usd_price}};
               }));
    // Answers in plain text rather than JSON, so it does without json_handler and must turn
    // exceptions into an answer itself.
    routes.get("/explorer/api/tx/([^/]+)/hex", [&bridge](const httplib::Request& request,
                                                         httplib::Response& response) {
        try {
            response.set_content(bridge.raw_transaction(ChainName::litecoin, request.matches[1]),
                                 "text/plain");
        } catch (const std::exception&) {
            // Whatever the bridge threw, be it an unknown transaction or a failed call, the client
            // sees the same 404.
            response.status = 404;
            response.set_content("Transaction not found", "text/plain");
        }
    });
}

}  // namespace localbridge
