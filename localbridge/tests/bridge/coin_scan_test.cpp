#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "support/bridge_test.h"
#include "wallet_core.h"

namespace localbridge::test {
namespace {

using CoinScanTest = LocalBridgeTest;
using nlohmann::json;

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
    addresses.push_back(TestWallet::make().address);

    const Answer started = client().post("api/ltc/scan", {{"addresses", addresses}});
    ASSERT_EQ(started.status, 200) << started.body;
    const json done = scan_until_done(client(), started.json["id"]);
    ASSERT_EQ(done["status"], "done") << done;
    ASSERT_EQ(done["utxos"].size(), 4u) << done;
    std::set<std::string> found;
    for (const json& coin : done["utxos"]) {
        found.insert(coin["script"].get<std::string>());
        EXPECT_EQ(coin["value"], "30000000");
        EXPECT_EQ(coin["height"], client().get("api/status").json["litecoinHeight"].get<int>() - 1);
        EXPECT_EQ(coin["txid"].get<std::string>().size(), 64u);
        EXPECT_TRUE(coin["vout"].is_number_integer());
    }
    EXPECT_EQ(found, scripts);
}

TEST_F(CoinScanTest, RefusesBadAddressesAndUnknownScans) {
    const Answer bad = client().post("api/ltc/scan", {{"addresses", {"ltc1qnotanaddress"}}});
    EXPECT_EQ(bad.status, 400);
    EXPECT_NE(bad.json.value("error", ""), "");
    EXPECT_EQ(client().get("api/ltc/scan/" + std::string(32, '0')).status, 404);

    const Answer empty = client().post("api/ltc/scan", {{"addresses", json::array()}});
    ASSERT_EQ(empty.status, 200) << empty.body;
    const json done = scan_until_done(client(), empty.json["id"]);
    EXPECT_EQ(done, (json{{"status", "done"}, {"utxos", json::array()}}));
}

}  // namespace
}  // namespace localbridge::test
