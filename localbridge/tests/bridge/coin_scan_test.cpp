/*
 * Tests the scan that looks up the coins of a list of addresses. A POST starts a scan and gives
 * its id at once, and the tests then poll that id until the status is no longer "running". They
 * cover the coins found for four kinds of address, the limit of one scan at a time, and the
 * answers to bad, unknown and empty input.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <set>
#include <thread>

#include "support/bridge_test.h"
#include "wallet_core.h"

namespace localbridge::test {
namespace {

using CoinScanTest = LocalBridgeTest;
using nlohmann::json;

// The checks are EXPECT because ASSERT can't be used in a function that returns a value. An answer
// without a status ends the loop too, and after 60 seconds the result is null.
json scan_until_done(const BridgeClient& client, const std::string& id) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const Answer status = client.get("api/ltc/scan/" + id);
        EXPECT_EQ(status.status, 200) << status.body;
        if (status.json.value("status", "") != "running") return status.json;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the scan did not end";
    return json();
}

TEST_F(CoinScanTest, FindsTheCoinsOfEveryAddressKind) {
    const std::string key = wallet_core({{"op", "newKey"}})["key"];
    const json kinds = wallet_core({{"op", "addressesForKey"}, {"key", key}, {"compressed", true}});
    json addresses = json::array();
    std::set<std::string> scripts;
    for (const char* kind : {"p2pkh", "p2shP2wpkh", "p2wpkh", "p2tr"}) {
        addresses.push_back(kinds[kind]["address"]);
        scripts.insert(kinds[kind]["script"].get<std::string>());
        bridge().pay("litecoin", kinds[kind]["address"], "0.3");
    }
    // Coins that are spent or unconfirmed are no coins of the UTXO set.
    bridge().mine("litecoin", 2);
    // An address that was never paid: the scan must still give exactly four coins.
    addresses.push_back(TestWallet::make().address);

    const Answer started = client().post("api/ltc/scan", {{"addresses", addresses}});
    ASSERT_EQ(started.status, 200) << started.body;
    const json done = scan_until_done(client(), started.json["id"]);
    ASSERT_EQ(done["status"], "done") << done;
    ASSERT_EQ(done["utxos"].size(), 4u) << done;
    std::set<std::string> found;
    for (const json& coin : done["utxos"]) {
        found.insert(coin["script"].get<std::string>());
        // 0.3 coins in the smallest unit, as text: 0.3 * 100000000 = 30000000.
        EXPECT_EQ(coin["value"], "30000000");
        // The payments went into the first of the two blocks mined, one below the tip. This holds
        // only while no further block is mined.
        EXPECT_EQ(coin["height"], client().get("api/status").json["litecoinHeight"].get<int>() - 1);
        EXPECT_EQ(coin["txid"].get<std::string>().size(), 64u);
        EXPECT_TRUE(coin["vout"].is_number_integer());
    }
    EXPECT_EQ(found, scripts);
}

TEST_F(CoinScanTest, RunsOneScanAtATimeAndReportsItsProgress) {
    const pid_t node = node_of(bridge(), "litecoin");
    ASSERT_GT(node, 0);
    const json addresses = {TestWallet::make().address};
    // With the node held still, the first scan stays running for as long as the test wants.
    ASSERT_EQ(::kill(node, SIGSTOP), 0);
    // All three answers are collected before the node runs again, and checked only afterwards: a
    // failing ASSERT in between would leave the node stopped.
    const Answer first = client().post("api/ltc/scan", {{"addresses", addresses}});
    const Answer second = client().post("api/ltc/scan", {{"addresses", addresses}});
    const Answer running = client().get("api/ltc/scan/" + first.json.value("id", ""));
    ::kill(node, SIGCONT);
    ASSERT_EQ(first.status, 200) << first.body;
    EXPECT_EQ(second.status, 503);
    EXPECT_NE(second.json.value("error", ""), "");
    EXPECT_EQ(running.json, (json{{"status", "running"}, {"progress", 0.0}}));
    EXPECT_EQ(scan_until_done(client(), first.json["id"])["status"], "done");

    // A scan that has ended no longer blocks a new one.
    const Answer next = client().post("api/ltc/scan", {{"addresses", addresses}});
    ASSERT_EQ(next.status, 200) << next.body;
    EXPECT_EQ(scan_until_done(client(), next.json["id"])["status"], "done");
}

TEST_F(CoinScanTest, RefusesBadAddressesAndUnknownScans) {
    const Answer bad = client().post("api/ltc/scan", {{"addresses", {"ltc1qnotanaddress"}}});
    EXPECT_EQ(bad.status, 400);
    EXPECT_NE(bad.json.value("error", ""), "");
    EXPECT_EQ(client().get("api/ltc/scan/" + std::string(32, '0')).status, 404);

    const Answer empty = client().post("api/ltc/scan", {{"addresses", json::array()}});
    ASSERT_EQ(empty.status, 200) << empty.body;
    const json done = scan_until_done(client(), empty.json["id"]);
    // An empty list is no error: it gives a finished scan with an empty array of coins.
    EXPECT_EQ(done, (json{{"status", "done"}, {"utxos", json::array()}}));
}

}  // namespace
}  // namespace localbridge::test
