#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace localbridge {

// The kesto-local-bridge program as a child of a test: free loopback ports, a temporary data
// folder, blocks mined only on command.  The destructor stops it; should the test process die
// first, the kernel sends it SIGTERM, and it stops its nodes.
class LocalBridgeProcess {
  public:
    // Why the program can't run here (litecoind is not installed), or nothing.
    static std::optional<std::string> unavailable_reason();

    // Starts the program with these arguments added and waits until it has printed its
    // addresses.  Throws std::runtime_error when it exits first.
    static std::unique_ptr<LocalBridgeProcess> start(
        const std::vector<std::string>& arguments = {});

    ~LocalBridgeProcess();
    LocalBridgeProcess(const LocalBridgeProcess&) = delete;
    LocalBridgeProcess& operator=(const LocalBridgeProcess&) = delete;

    // SIGTERM, then waits; gives the exit status (a kill after 120 s gives -1).
    int stop();

    // What the program printed: "bridge-url", "explorer-url", "ca-file", "control-url",
    // "litecoin-rpc-port", "kesto-rpc-port", "litecoin-datadir", "kesto-datadir", "data-dir".
    const std::string& printed(const std::string& name) const;
    const std::string& bridge_url() const { return printed("bridge-url"); }
    const std::string& explorer_url() const { return printed("explorer-url"); }
    const std::string& ca_file() const { return printed("ca-file"); }
    std::uint16_t port() const;
    pid_t pid() const noexcept { return pid_; }

    // POSTs a body to a test control ("mine", "pay", "pause", "resume", "syncing", "fail",
    // "delay"); gives its answer.  Throws std::runtime_error with the control's error text.
    nlohmann::json control(const std::string& name,
                           const nlohmann::json& body = nlohmann::json::object());
    // Mines blocks on "litecoin", "kesto", or both when chain is empty.
    void mine(const std::string& chain, int blocks = 1);
    // Pays LTC (a decimal text) from the bridge's wallet on a chain; gives the txid.
    std::string pay(const std::string& chain, const std::string& address,
                    const std::string& amount);

  private:
    LocalBridgeProcess() = default;

    pid_t pid_ = -1;
    std::map<std::string, std::string> printed_;
};

}  // namespace localbridge
