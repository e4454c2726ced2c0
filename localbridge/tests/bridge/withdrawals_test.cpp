#include <gtest/gtest.h>

#include "support/bridge_test.h"
#include "wallet_core.h"

namespace localbridge::test {
namespace {

using WithdrawalsTest = LocalBridgeTest;
using nlohmann::json;

TEST_F(WithdrawalsTest, WithdrawalIsPaidOnLitecoinLessThePayoutFee) {
    const TestWallet wallet = TestWallet::make();
    const TestWallet destination = TestWallet::make();
    bridge().pay("kesto", wallet.address, "1");
    bridge().mine("kesto", 1);
    const std::string reserve = client().get("api/info").json["reserveAddress"];
    const std::string data =
        wallet_core({{"op", "pegOutData"}, {"address", destination.address}})["data"];

    const Answer sent = wallet.pay(client(), "kesto", reserve, 50'000'000, 0, data);
    ASSERT_EQ(sent.status, 200) << sent.body;
    const std::string txid = sent.json["txid"];
    // Not a withdrawal before its transaction is in a block.
    EXPECT_EQ(client().get("api/pegout/" + txid).json, (json{{"status", "unknown"}}));

    bridge().mine("kesto", 1);
    const json paid = client().get("api/pegout/" + txid).json;
    EXPECT_EQ(paid["status"], "paid");
    EXPECT_EQ(paid["pays"], "0.49998");
    EXPECT_EQ(paid["paymentConfirmations"], 0);
    ASSERT_TRUE(paid["paymentTxid"].is_string()) << paid;

    bridge().mine("litecoin", 1);
    EXPECT_EQ(client().get("api/pegout/" + txid).json["paymentConfirmations"], 1);
    ASSERT_EQ(client().post("api/ltc/watch", {{"address", destination.address}}).status, 200);
    const json view = client().get("api/ltc/address/" + destination.address).json;
    EXPECT_EQ(view["confirmed"], "0.49998");
    EXPECT_EQ(view["history"][0]["txid"], paid["paymentTxid"]);

    // Paid once only.
    bridge().mine("", 2);
    EXPECT_EQ(client().get("api/ltc/address/" + destination.address).json["confirmed"], "0.49998");
}

// The bridge reports a withdrawal only once its KESTO transaction is in a block, as a real
// bridge that acts on blocks does, whatever it then makes of it; the wallet meanwhile keeps
// showing it as being sent, not as final on KESTO.
TEST_F(WithdrawalsTest, AWithdrawalIsUnknownUntilItsTransactionIsInABlock) {
    const TestWallet wallet = TestWallet::make();
    bridge().pay("kesto", wallet.address, "1");
    bridge().mine("kesto", 1);
    const std::string reserve = client().get("api/info").json["reserveAddress"];
    const std::string data =
        wallet_core({{"op", "pegOutData"}, {"address", TestWallet::make().address}})["data"];
    struct Case {
        std::uint64_t litoshis;
        const char* status;
    };
    // Below the smallest withdrawal it is held; above, paid out once in a block.
    const Case cases[] = {{50'000, "held"}, {20'000'000, "paid"}};
    for (const Case& c : cases) {
        const Answer sent = wallet.pay(client(), "kesto", reserve, c.litoshis, 0, data);
        ASSERT_EQ(sent.status, 200) << sent.body;
        const std::string txid = sent.json["txid"];
        EXPECT_EQ(client().get("api/pegout/" + txid).json, (json{{"status", "unknown"}}))
            << c.litoshis;
        bridge().mine("kesto", 1);
        EXPECT_EQ(client().get("api/pegout/" + txid).json["status"], c.status) << c.litoshis;
    }
}

TEST_F(WithdrawalsTest, AnythingButAWithdrawalIsUnknown) {
    const TestWallet wallet = TestWallet::make();
    bridge().pay("kesto", wallet.address, "1");
    bridge().mine("kesto", 1);
    const std::string reserve = client().get("api/info").json["reserveAddress"];
    // A payment to the reserve without an instruction, and one to another address.
    const Answer plain = wallet.pay(client(), "kesto", reserve, 10'000'000, 0);
    ASSERT_EQ(plain.status, 200) << plain.body;
    const std::string elsewhere = bridge().pay("kesto", TestWallet::make().address, "0.1");
    bridge().mine("kesto", 1);
    for (const std::string& txid : {plain.json["txid"].get<std::string>(), elsewhere,
                                    std::string(64, 'c'), std::string("not-a-txid")})
        EXPECT_EQ(client().get("api/pegout/" + txid).json, (json{{"status", "unknown"}})) << txid;
}

}  // namespace
}  // namespace localbridge::test
