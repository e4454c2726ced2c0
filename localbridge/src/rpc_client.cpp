/*
 * Sends each call as one HTTP POST with the cookie's credentials and sorts the outcome into a
 * result, an RpcError from the node, or RpcUnreachable when no JSON-RPC answer came back.
 * Credentials must be read before calls that need them.
 */
#include "rpc_client.h"

#include <httplib.h>

#include <fstream>
#include <iterator>

namespace localbridge {

RpcClient::RpcClient(std::uint16_t port, std::string path) : port_(port), path_(std::move(path)) {}

bool RpcClient::read_cookie(const std::filesystem::path& cookie_file) {
    std::ifstream in(cookie_file);
    if (!in) return false;
    const std::string cookie((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    // Splits at the first colon, so "user:a:b" gives the password "a:b". Without a colon it
    // returns false and leaves the earlier credentials as they were.
    const auto colon = cookie.find(':');
    if (colon == std::string::npos) return false;
    user_ = cookie.substr(0, colon);
    password_ = cookie.substr(colon + 1);
    while (!password_.empty() && (password_.back() == '\n' || password_.back() == '\r'))
        password_.pop_back();
    return true;
}

nlohmann::json RpcClient::call(const std::string& method, const nlohmann::json& params) const {
    httplib::Client client("127.0.0.1", port_);
    client.set_basic_auth(user_.c_str(), password_.c_str());
    client.set_connection_timeout(std::chrono::seconds(5));
    // A coin scan of the whole UTXO set answers only when it is done.
    client.set_read_timeout(std::chrono::minutes(10));
    client.set_write_timeout(std::chrono::seconds(30));
    const nlohmann::json request = {
        {"jsonrpc", "1.0"}, {"id", "localbridge"}, {"method", method}, {"params", params}};
    const auto response = client.Post(path_.c_str(), request.dump(), "application/json");
    if (!response)
        throw RpcUnreachable(method + ": the node does not answer (" +
                             httplib::to_string(response.error()) + ")");
    const nlohmann::json answer = nlohmann::json::parse(response->body, nullptr, false);
    // Judges the body, not the HTTP status: a node may send a JSON-RPC error with status 500, and
    // that must reach the caller as RpcError with its code.
    if (answer.is_discarded() || !answer.is_object())
        throw RpcUnreachable(method + ": HTTP status " + std::to_string(response->status) +
                             " without a JSON-RPC answer");
    const nlohmann::json error = answer.value("error", nlohmann::json());
    if (error.is_object())
        throw RpcError(error.value("code", 0), error.value("message", std::string()));
    // A null or absent error means success; one that is neither null nor an object, such as a
    // plain string, is reported with code 0 and its JSON text.
    if (!error.is_null()) throw RpcError(0, error.dump());
    return answer.value("result", nlohmann::json());
}

}  // namespace localbridge
