/*
 * Turns JSON posts into calls on the bridge and on the faults. control_handler wraps every handler
 * and checks the request's headers before the handler reads the body; the handler then checks its
 * fields, throwing Refusal for those it rejects, before it makes its call. Nothing is stored here:
 * the effects of a control live in the two objects passed in.
 */
#include "controls.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <string>

#include "amounts.h"
#include "http_answers.h"
#include "refusal.h"

namespace localbridge {
namespace {

constexpr std::int64_t longest_delay_ms = 120'000;

// The match is exact, so "Litecoin" with a capital is refused.
ChainName chain_of(const std::string& text) {
    if (text == "litecoin") return ChainName::litecoin;
    if (text == "kesto") return ChainName::kesto;
    throw Refusal(400, "\"chain\" must be \"litecoin\" or \"kesto\"");
}

// Only a missing key gives `absent`. An explicit null, the text "5" and 1.0 are all refused, the
// last because the JSON library keeps it as a floating-point number.
std::int64_t integer_field(const nlohmann::json& body, const std::string& key,
                           std::int64_t absent) {
    const auto found = body.find(key);
    if (found == body.end()) return absent;
    if (!found->is_number_integer()) throw Refusal(400, "\"" + key + "\" must be a whole number");
    return found->get<std::int64_t>();
}

// The media type of a Content-Type header, without its parameters, in lower case.
std::string media_type(const std::string& content_type) {
    // Without a semicolon, find gives npos and substr keeps the whole text. "Application/JSON ;
    // charset=utf-8" becomes "Application/JSON " here, loses its trailing blank below and ends as
    // "application/json".
    std::string type = content_type.substr(0, content_type.find(';'));
    const auto last = type.find_last_not_of(" \t");
    type.erase(last == std::string::npos ? 0 : last + 1);
    type.erase(0, type.find_first_not_of(" \t"));
    // std::tolower is undefined for negative values other than EOF, so each byte goes through
    // unsigned char first.
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return type;
}

// The controls pay and pause the bridge over plain HTTP on the loopback address, where any web
// page in a browser on this computer can reach them too. A browser names the page's origin on
// every such request, and can send a JSON body only after a preflight that these controls never
// answer; a request of another type is a form or a plain text.
void refuse_browser_requests(const httplib::Request& request) {
    if (request.has_header("Origin")) throw Refusal(403, "requests from a web page are refused");
    // A request without a Content-Type is refused as well, since its media type comes out empty.
    if (media_type(request.get_header_value("Content-Type")) != "application/json")
        throw Refusal(415, "the body must be sent as application/json");
}

// A control's handler: what `answer` gives, for requests that no web page sent.
httplib::Server::Handler control_handler(
    std::function<nlohmann::json(const httplib::Request&)> answer) {
    return json_handler([answer = std::move(answer)](const httplib::Request& request) {
        refuse_browser_requests(request);
        return answer(request);
    });
}

}  // namespace

// The handlers keep references to the bridge and the faults, so both must outlive the server's use
// of these routes.
void add_control_routes(httplib::Server& server, Bridge& bridge, Faults& faults) {
    server.Post("/mine", control_handler([&](const httplib::Request& request) {
                    const auto body = body_object(request);
                    // Stays empty when the key is absent, which differs from a wrong name:
                    // chain_of refuses that.
                    std::optional<ChainName> chain;
                    if (body.contains("chain")) chain = chain_of(text_field(body, "chain"));
                    return bridge.mine(chain, static_cast<int>(integer_field(body, "blocks", 1)));
                }));
    server.Post(
        "/pay", control_handler([&](const httplib::Request& request) {
            const auto body = body_object(request);
            const auto amount = parse_ltc(text_field(body, "amount"));
            // Text that parse_ltc can't read and an amount of zero get the same refusal, so
            // `*amount` below is set and not zero.
            if (!amount || *amount == 0) throw Refusal(400, "\"amount\" must be LTC such as 1.5");
            return nlohmann::json{{"txid", bridge.pay(chain_of(text_field(body, "chain")),
                                                      text_field(body, "address"), *amount)}};
        }));
    server.Post("/pause", control_handler([&](const httplib::Request& request) {
                    bridge.pause(text_field(body_object(request), "reason"));
                    return nlohmann::json::object();
                }));
    server.Post("/resume", control_handler([&](const httplib::Request&) {
                    // Pausing with no reason is how a pause is lifted. The body isn't read, but
                    // the header checks still apply, so even this request needs its Content-Type.
                    bridge.pause(std::nullopt);
                    return nlohmann::json::object();
                }));
    server.Post("/syncing", control_handler([&](const httplib::Request& request) {
                    const auto body = body_object(request);
                    const auto syncing = body.find("syncing");
                    if (syncing == body.end() || !syncing->is_boolean())
                        throw Refusal(400, "\"syncing\" must be true or false");
                    // Left out, progress counts as 0.5. It is checked even when "syncing" is
                    // false, so a value out of range is refused either way.
                    const double progress = body.value("progress", 0.5);
                    if (progress < 0 || progress > 1)
                        throw Refusal(400, "\"progress\" must be from 0 to 1");
                    bridge.report_syncing(syncing->get<bool>(), progress);
                    return nlohmann::json::object();
                }));
    server.Post("/fail", control_handler([&](const httplib::Request& request) {
                    const auto body = body_object(request);
                    const auto status = integer_field(body, "status", 500);
                    const auto times = integer_field(body, "times", 1);
                    // Both ranges are checked on the 64-bit values, before the casts to int below,
                    // so a huge number is refused instead of being cut down to one that looks
                    // valid.
                    if (status < 100 || status > 599) throw Refusal(400, "not an HTTP status");
                    if (times < 1 || times > 1000) throw Refusal(400, "fail 1 to 1000 times");
                    std::string error;
                    if (body.contains("error")) error = text_field(body, "error");
                    faults.fail_next(text_field(body, "path"), {static_cast<int>(status), error},
                                     static_cast<int>(times));
                    return nlohmann::json::object();
                }));
    server.Post("/delay", control_handler([&](const httplib::Request& request) {
                    const auto body = body_object(request);
                    const auto milliseconds = integer_field(body, "milliseconds", 0);
                    // Both bounds are allowed: 0 and 120000 pass, -1 and 120001 are refused. A
                    // body without "milliseconds" counts as 0.
                    if (milliseconds < 0 || milliseconds > longest_delay_ms)
                        throw Refusal(400, "delay 0 to 120000 milliseconds");
                    const std::string path = body.contains("path") ? text_field(body, "path") : "";
                    faults.delay(path, std::chrono::milliseconds(milliseconds));
                    return nlohmann::json::object();
                }));
}

}  // namespace localbridge
