#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace dwc::test {

// A JSON-RPC call that the node answered with an error object.
class RpcError : public std::runtime_error {
  public:
    RpcError(int code, const std::string& method, const std::string& message)
        : std::runtime_error(method + ": " + message + " (code " + std::to_string(code) + ")"),
          code_(code) {}
    int code() const noexcept { return code_; }

  private:
    int code_;
};

struct RegtestOptions {
    // -minrelaytxfee=0 -blockmintxfee=0, so that transactions paying no fee are relayed
    // and mined (the KESTO chain's case).
    bool zero_fees = false;
};

// One `litecoind -regtest` on free loopback ports with its own temporary data directory and
// a wallet named "kesto".  RPC and P2P are bound to 127.0.0.1; the node has no DNS seeds,
// no fixed seeds and makes no connection out.  The destructor stops it (RPC "stop", a kill
// after a time-out) and removes the data directory; should the test process die first, the
// kernel kills the node with it.
class RegtestNode {
  public:
    // Why no node can be started here (litecoind is not installed), or nothing.
    static std::optional<std::string> unavailable_reason();

    // Starts a node and waits until its RPC answers and its wallet is loaded; throws
    // std::runtime_error when it cannot.
    static std::unique_ptr<RegtestNode> start(const RegtestOptions& options = {});

    ~RegtestNode();
    RegtestNode(const RegtestNode&) = delete;
    RegtestNode& operator=(const RegtestNode&) = delete;

    // Calls a method and gives its "result"; throws RpcError on an error answer and
    // std::runtime_error when the node cannot be reached.
    nlohmann::json call(const std::string& method,
                        const nlohmann::json& params = nlohmann::json::array());

    // A new address of the node's wallet; type "legacy", "p2sh-segwit" or "bech32".
    std::string new_address(const std::string& type = "bech32");
    // Mines blocks to the address; gives the block hashes.
    nlohmann::json generate_to_address(int blocks, const std::string& address);
    // Mines blocks to a new address of the node's wallet.
    nlohmann::json mine(int blocks);
    // Pays litoshis from the node's wallet; gives the txid.  The wallet needs mature coins
    // (mine(101) once).
    std::string send_to_address(const std::string& address, std::uint64_t litoshis);
    // The node's verdict on one raw transaction: the first element of testmempoolaccept's
    // answer ({"txid", "allowed", "reject-reason", ...}).
    nlohmann::json test_mempool_accept(const std::string& hex);
    std::string send_raw_transaction(const std::string& hex);
    // The raw hex of any transaction (the node keeps a transaction index).
    std::string get_raw_transaction(const std::string& txid);
    nlohmann::json decode_raw_transaction(const std::string& hex);
    std::int64_t block_count();
    // Confirmations of a transaction of the chain, 0 while it is in the mempool.
    std::int64_t confirmations(const std::string& txid);

    std::uint16_t rpc_port() const noexcept { return rpc_port_; }
    const std::filesystem::path& datadir() const noexcept { return datadir_; }

  private:
    RegtestNode() = default;
    bool launch(const RegtestOptions& options, std::string& failure);
    void stop() noexcept;

    pid_t pid_ = -1;
    std::uint16_t rpc_port_ = 0;
    std::filesystem::path datadir_;
    std::string authorization_;  // "user:password" in Base64
};

// Formats litoshis as the decimal LTC amount that RPC methods take.
std::string ltc_amount(std::uint64_t litoshis);

// A test suite sharing one node.  Tests are skipped with the reason when litecoind is
// missing and fail when it is there but does not start.  For a node with zero minimum fees
// derive from ZeroFeeRegtestNodeTest instead.
class RegtestNodeTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { start_shared({}); }
    static void TearDownTestSuite();
    void SetUp() override;

    static RegtestNode& node() { return *shared_; }
    static void start_shared(const RegtestOptions& options);

  private:
    static std::unique_ptr<RegtestNode> shared_;
    static std::string unavailable_;
    static std::string start_failure_;
};

class ZeroFeeRegtestNodeTest : public RegtestNodeTest {
  protected:
    static void SetUpTestSuite() { start_shared({.zero_fees = true}); }
};

}  // namespace dwc::test
