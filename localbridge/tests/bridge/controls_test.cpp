#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>

#include "support/bridge_test.h"
#include "wallet_core.h"

namespace localbridge::test {
namespace {

using ControlsTest = LocalBridgeTest;
using nlohmann::json;

TEST_F(ControlsTest, FailTheNextRequestsToAPathWithAStatus) {
    bridge().control("fail",
                     {{"path", "api/info"}, {"status", 503}, {"error", "busy"}, {"times", 2}});
    bridge().control("fail", {{"path", "explorer/api/v1/prices"}, {"status", 500}});
    for (int i = 0; i < 2; ++i) {
        const Answer failed = client().get("api/info");
        EXPECT_EQ(failed.status, 503);
        EXPECT_EQ(failed.json, (json{{"error", "busy"}}));
    }
    EXPECT_EQ(client().get("api/info").status, 200);
    EXPECT_EQ(client().get("api/status").status, 200);
    const Answer bare = client().get("explorer/api/v1/prices");
    EXPECT_EQ(bare.status, 500);
    EXPECT_EQ(bare.body, "");
    EXPECT_EQ(client().get("explorer/api/v1/prices").status, 200);
}

TEST_F(ControlsTest, DelayAnswersToAPathOrToAll) {
    using clock = std::chrono::steady_clock;
    const auto timed = [&](const std::string& path) {
        const auto start = clock::now();
        EXPECT_EQ(client().get(path).status, 200) << path;
        return clock::now() - start;
    };
    bridge().control("delay", {{"path", "api/status"}, {"milliseconds", 1500}});
    EXPECT_GE(timed("api/status"), std::chrono::milliseconds(1500));
    bridge().control("delay", {{"path", "api/status"}, {"milliseconds", 0}});
    bridge().control("delay", {{"milliseconds", 1000}});
    EXPECT_GE(timed("api/info"), std::chrono::milliseconds(1000));
    bridge().control("delay", {{"milliseconds", 0}});
}

TEST_F(ControlsTest, PauseIsReportedUntilResumed) {
    bridge().control("pause", {{"reason", "Upgrading the signers."}});
    EXPECT_EQ(client().get("api/status").json["paused"],
              (json{{"reason", "Upgrading the signers."}}));
    bridge().control("resume");
    EXPECT_FALSE(client().get("api/status").json.contains("paused"));
}

TEST_F(ControlsTest, AreReachedOnlyOnTheirOwnPortAndCheckWhatTheyAreGiven) {
    EXPECT_EQ(client().post("mine", {{"blocks", 1}}).status, 404);
    EXPECT_EQ(client().post("api/mine", {{"blocks", 1}}).status, 404);
    const std::string control_url = bridge().printed("control-url");
    httplib::Client controls("127.0.0.1",
                             std::stoi(control_url.substr(control_url.rfind(':') + 1)));
    EXPECT_EQ(controls.Get("/api/info")->status, 404);

    const std::pair<const char*, json> refused[] = {
        {"mine", {{"blocks", 0}}},
        {"mine", {{"chain", "dogecoin"}}},
        {"pay", {{"chain", "kesto"}, {"address", "nowhere"}, {"amount", "1"}}},
        {"pay", {{"chain", "kesto"}, {"address", TestWallet::make().address}, {"amount", "1e3"}}},
        {"fail", {{"path", "api/info"}, {"status", 42}}},
        {"syncing", {{"progress", 0.5}}},
    };
    for (const auto& [control, body] : refused)
        EXPECT_THROW(bridge().control(control, body), std::runtime_error) << control << body;
}

TEST_F(ControlsTest, PayAcceptsTheNodesOwnAddressFormToo) {
    const TestWallet wallet = TestWallet::make();
    const json regtest = {{"p2pkh", 0x6f}, {"p2sh", 0x3a}, {"wif", 0xef}, {"hrp", "rltc"}};
    const std::string regtest_address =
        wallet_core({{"op", "keyInfo"}, {"key", wallet.key}, {"versions", regtest}})["address"];
    bridge().pay("kesto", regtest_address, "0.5");
    EXPECT_EQ(client().get("api/address/" + wallet.address).json["pending"], "0.5");
}

}  // namespace
}  // namespace localbridge::test
