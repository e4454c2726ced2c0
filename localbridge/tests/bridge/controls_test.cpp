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

// A web page in a browser on this computer reaches the plain-HTTP port too: its requests name
// their origin, and without a preflight, which the controls never answer, it can send a form or
// plain text but no JSON. Neither pauses the bridge.
TEST_F(ControlsTest, RefuseWhatAWebPageCouldSend) {
    const std::string control_url = bridge().printed("control-url");
    httplib::Client controls("127.0.0.1",
                             std::stoi(control_url.substr(control_url.rfind(':') + 1)));
    const std::string pause = R"({"reason": "Paused by a web page."})";
    struct Case {
        const char* content_type;
        const char* origin;
        int status;
    };
    const Case refused[] = {
        {"application/x-www-form-urlencoded", nullptr, 415},
        {"text/plain", nullptr, 415},
        {"", nullptr, 415},
        {"application/jsonp", nullptr, 415},
        {"application/json", "http://example.com", 403},
        {"application/json", "null", 403},
        {"text/plain", "http://example.com", 403},
    };
    for (const Case& c : refused) {
        httplib::Headers headers;
        if (c.origin != nullptr) headers.emplace("Origin", c.origin);
        const auto answer = controls.Post("/pause", headers, pause, c.content_type);
        ASSERT_TRUE(answer) << c.content_type;
        EXPECT_EQ(answer->status, c.status)
            << c.content_type << " from " << (c.origin ? c.origin : "-");
        EXPECT_FALSE(client().get("api/status").json.contains("paused")) << c.content_type;
    }
    EXPECT_EQ(controls.Post("/pause", pause, "text/plain")->body,
              R"({"error":"the body must be sent as application/json"})");
    EXPECT_EQ(
        controls.Post("/pause", {{"Origin", "http://example.com"}}, pause, "application/json")
            ->body,
        R"({"error":"requests from a web page are refused"})");
    for (const char* accepted :
         {"application/json", "application/json; charset=utf-8", "Application/JSON"}) {
        const auto answer = controls.Post("/resume", "{}", accepted);
        ASSERT_TRUE(answer) << accepted;
        EXPECT_EQ(answer->status, 200) << accepted << ": " << answer->body;
    }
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
