#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "local_bridge_process.h"

namespace localbridge::test {

// An answer of the bridge: its status, its body, and the body read as JSON (discarded when it
// isn't JSON).
struct Answer {
    int status = 0;
    std::string body;
    nlohmann::json json;
};

// HTTPS to the bridge on 127.0.0.1, trusting only the CA that the bridge made.
class BridgeClient {
  public:
    BridgeClient(std::uint16_t port, std::string ca_file)
        : port_(port), ca_file_(std::move(ca_file)) {}

    // Paths as the wallet appends them, without a leading "/".
    Answer get(const std::string& path) const;
    Answer post(const std::string& path, const nlohmann::json& body) const;

  private:
    std::uint16_t port_;
    std::string ca_file_;
};

// A key of the tests and its P2WPKH address in the wallet's form, paying with transactions
// that the wallet core signs from the coins the bridge lists.
struct TestWallet {
    std::string key;
    std::string address;
    std::string script;

    static TestWallet make();

    // Builds a payment on a chain ("kesto" or "litecoin") with buildPayment and broadcasts it
    // through the bridge; gives the broadcast's answer.
    Answer pay(const BridgeClient& bridge, const std::string& chain, const std::string& to,
               std::uint64_t litoshis, std::uint64_t fee_rate, const std::string& data = "") const;
};

// The processes whose parent is `parent`: a bridge's two nodes.
std::vector<pid_t> children_of(pid_t parent);

// The process of a bridge's node for "litecoin" or "kesto".
pid_t node_of(const LocalBridgeProcess& bridge, const std::string& chain);

// "api/" for KESTO, "api/ltc/" for Litecoin.
std::string api_prefix(const std::string& chain);

// One local bridge shared by the tests of a suite, which therefore use wallets of their own
// and compare what changed; skipped when litecoind is missing.
class LocalBridgeTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static LocalBridgeProcess& bridge() { return *shared_; }
    static const BridgeClient& client() { return *client_; }

  private:
    static std::unique_ptr<LocalBridgeProcess> shared_;
    static std::unique_ptr<BridgeClient> client_;
    static std::string start_failure_;
};

// Tests that start and stop bridges of their own.
class OwnBridgeTest : public ::testing::Test {
  protected:
    void SetUp() override;
};

}  // namespace localbridge::test
