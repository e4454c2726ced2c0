#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "rpc_client.h"

namespace localbridge {

// One `litecoind -regtest` in a folder of its own, RPC on a free loopback port and no P2P at
// all, with a wallet named "bridge".  The node dies with the process that started it.
class Node {
  public:
    struct Options {
        std::string name;  // "litecoin" or "kesto", for messages
        std::filesystem::path litecoind;
        std::filesystem::path datadir;
        // Relays and mines transactions that pay no fee and outputs of any size: the KESTO
        // chain's rules.
        bool zero_fees = false;
    };

    // Debian's daemon itself when it is there, else the litecoind on PATH, or nothing.
    static std::optional<std::filesystem::path> find_litecoind();

    // Starts the node; call from the main thread, since the node is killed when the thread
    // that started it ends.
    explicit Node(Options options);
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Waits until RPC answers and the wallet is loaded (made on the first start); starts the
    // node again on another port when the first one was taken.  Throws std::runtime_error.
    void wait_until_ready();

    // Stops the node (RPC "stop", a kill after 30 s).
    void stop() noexcept;

    nlohmann::json call(const std::string& method,
                        const nlohmann::json& params = nlohmann::json::array()) const;
    nlohmann::json wallet_call(const std::string& method,
                               const nlohmann::json& params = nlohmann::json::array()) const;

    const std::string& name() const noexcept { return options_.name; }
    std::uint16_t rpc_port() const noexcept { return rpc_port_; }
    const std::filesystem::path& datadir() const noexcept { return options_.datadir; }

  private:
    void launch();
    bool exited();
    std::string console_tail() const;

    Options options_;
    pid_t pid_ = -1;
    std::uint16_t rpc_port_ = 0;
    RpcClient rpc_{0, "/"};
    RpcClient wallet_{0, "/wallet/bridge"};
};

}  // namespace localbridge
