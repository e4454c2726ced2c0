#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace localbridge {

// A JSON-RPC call that the node answered with an error object.
class RpcError : public std::runtime_error {
  public:
    RpcError(int code, std::string message) : std::runtime_error(message), code_(code) {}
    int code() const noexcept { return code_; }

  private:
    int code_;
};

// The node's RPC port did not answer (not up yet, or gone).
class RpcUnreachable : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// JSON-RPC over HTTP to one node on 127.0.0.1, authenticated with the cookie that the node
// writes into its data folder.  Every call makes its own connection, so any number of
// threads may call at once.
class RpcClient {
  public:
    RpcClient(std::uint16_t port, std::string path);

    // Reads the node's cookie; false while the node has not written it yet.
    bool read_cookie(const std::filesystem::path& cookie_file);

    // Calls a method and gives its "result".  Throws RpcError on an error answer and
    // RpcUnreachable when the node does not answer.
    nlohmann::json call(const std::string& method,
                        const nlohmann::json& params = nlohmann::json::array()) const;

  private:
    std::uint16_t port_;
    std::string path_;
    std::string user_;
    std::string password_;
};

}  // namespace localbridge
