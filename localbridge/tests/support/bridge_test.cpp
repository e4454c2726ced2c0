/*
 * Gives tests HTTPS access to a running bridge, wallets that can pay through it, and fixtures that
 * own its lifetime. BridgeClient turns each request into an Answer, whether it got a reply or
 * failed in transport. TestWallet leaves key handling and signing to wallet_core and uses the
 * client to list coins, fetch raw transactions and broadcast. LocalBridgeTest starts one process
 * and client per suite in static members, and its SetUp decides whether a test runs, skips or
 * fails. The process helpers read Linux's /proc.
 */
#include "support/bridge_test.h"

#include <httplib.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "wallet_core.h"

namespace localbridge::test {
namespace {

// A transport failure becomes status 0 with the error's text as body and a null JSON value.
// Parsing has exceptions turned off, so a body that isn't JSON still gives an Answer.
Answer answer_of(const httplib::Result& result) {
    if (!result) return {0, httplib::to_string(result.error()), nlohmann::json()};
    return {result->status, result->body, nlohmann::json::parse(result->body, nullptr, false)};
}

void trust_only(httplib::SSLClient& client, const std::string& ca_file) {
    client.set_ca_cert_path(ca_file.c_str());
    client.enable_server_certificate_verification(true);
    client.set_read_timeout(std::chrono::seconds(60));
}

}  // namespace

// Each call opens a client of its own, so requests share no connection and the method can be
// const.
Answer BridgeClient::get(const std::string& path) const {
    httplib::SSLClient client("127.0.0.1", port_);
    trust_only(client, ca_file_);
    return answer_of(client.Get(("/" + path).c_str()));
}

Answer BridgeClient::post(const std::string& path, const nlohmann::json& body) const {
    httplib::SSLClient client("127.0.0.1", port_);
    trust_only(client, ca_file_);
    return answer_of(client.Post(("/" + path).c_str(), body.dump(), "application/json"));
}

std::vector<pid_t> children_of(pid_t parent) {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        // Only entries whose names are all digits are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The command name stands in parentheses and may itself hold spaces or ")", so the last
        // ")" ends it. From "42 (a) b) S 7" the rest is "S 7": state S, parent 7. A process that
        // ended meanwhile leaves an empty line and is skipped.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent) children.push_back(std::stoi(name));
    }
    return children;
}

// Tells a bridge's nodes apart by their data directory, compared as a whole argument. Gives -1
// when no child matches; check for it before signalling, since kill(-1) addresses every process it
// may reach.
pid_t node_of(const LocalBridgeProcess& bridge, const std::string& chain) {
    const std::string datadir = "-datadir=" + bridge.printed(chain + "-datadir");
    for (const pid_t child : children_of(bridge.pid())) {
        std::ifstream in("/proc/" + std::to_string(child) + "/cmdline");
        std::string argument;
        // The arguments in cmdline are separated by NUL bytes.
        while (std::getline(in, argument, '\0'))
            if (argument == datadir) return child;
    }
    return -1;
}

std::string api_prefix(const std::string& chain) {
    // Anything other than "kesto" gets the Litecoin prefix.
    return chain == "kesto" ? "api/" : "api/ltc/";
}

TestWallet TestWallet::make() {
    TestWallet wallet;
    wallet.key = wallet_core({{"op", "newKey"}})["key"];
    const auto info = wallet_core({{"op", "keyInfo"}, {"key", wallet.key}});
    wallet.address = info["address"];
    wallet.script = info["script"];
    return wallet;
}

Answer TestWallet::pay(const BridgeClient& bridge, const std::string& chain, const std::string& to,
                       std::uint64_t litoshis, std::uint64_t fee_rate,
                       const std::string& data) const {
    const std::string prefix = api_prefix(chain);
    const Answer view = bridge.get(prefix + "address/" + address);
    // A failed coin listing is returned as it is, so the answer isn't always that of the
    // broadcast.
    if (view.status != 200) return view;
    nlohmann::json utxos = nlohmann::json::array();
    nlohmann::json raw_txs = nlohmann::json::object();
    for (const auto& coin : view.json["utxos"]) {
        // Coins still without a confirmation are not spent.
        if (coin["confirmations"].get<int>() < 1) continue;
        utxos.push_back(coin);
        const std::string txid = coin["txid"];
        // Two coins of one transaction need its raw form only once.
        if (!raw_txs.contains(txid))
            raw_txs[txid] = bridge.get(prefix + "rawtx/" + txid).json["hex"];
    }
    // The amount goes as a decimal string, the fee rate as a number.
    nlohmann::json request = {{"op", "buildPayment"}, {"key", key},
                              {"utxos", utxos},       {"rawTxs", raw_txs},
                              {"toAddress", to},      {"amount", std::to_string(litoshis)},
                              {"feeRate", fee_rate}};
    if (!data.empty()) request["data"] = data;
    const auto signed_tx = wallet_core(request);
    return bridge.post(prefix + "tx", {{"hex", signed_tx["hex"]}});
}

std::unique_ptr<LocalBridgeProcess> LocalBridgeTest::shared_;
std::unique_ptr<BridgeClient> LocalBridgeTest::client_;
std::string LocalBridgeTest::start_failure_;

void LocalBridgeTest::SetUpTestSuite() {
    // An HTTPS client that ends a connection early writes its TLS close to a closed socket.
    std::signal(SIGPIPE, SIG_IGN);
    // The statics outlive a suite, so an earlier suite's failure must not show up in this one.
    start_failure_.clear();
    if (LocalBridgeProcess::unavailable_reason()) return;
    try {
        shared_ = LocalBridgeProcess::start();
        client_ = std::make_unique<BridgeClient>(shared_->port(), shared_->ca_file());
    } catch (const std::exception& error) {
        // Kept for SetUp, which reports it in each test; shared_ stays null when the start throws.
        start_failure_ = error.what();
    }
}

void LocalBridgeTest::TearDownTestSuite() {
    client_.reset();
    shared_.reset();
}

void LocalBridgeTest::SetUp() {
    if (const auto reason = LocalBridgeProcess::unavailable_reason()) GTEST_SKIP() << *reason;
    // A fatal failure here keeps the test body from running, so bridge() doesn't dereference a
    // null pointer.
    ASSERT_TRUE(shared_) << start_failure_;
}

void OwnBridgeTest::SetUp() {
    // Repeated here because this fixture has no suite setup that does it.
    std::signal(SIGPIPE, SIG_IGN);
    if (const auto reason = LocalBridgeProcess::unavailable_reason()) GTEST_SKIP() << *reason;
}

}  // namespace localbridge::test
