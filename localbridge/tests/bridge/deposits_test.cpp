/*
 * Checks the way from a Litecoin payment to a KESTO credit, over HTTP against a running bridge. A
 * Depositor holds a wallet and works out the deposit address itself; the tests pay that address,
 * mine Litecoin until the deposit is confirmed, then mine KESTO so that the credit confirms too.
 * After each step they read the deposit list, the wallet's KESTO balance or the audit again, since
 * earlier answers are snapshots. The order of the two chains matters: the credit transaction
 * exists only after the Litecoin side is confirmed.
 */
#include <gtest/gtest.h>

#include "amounts.h"
#include "support/bridge_test.h"
#include "wallet_core.h"

namespace localbridge::test {
namespace {

using DepositsTest = LocalBridgeTest;
using nlohmann::json;

// Amounts arrive as decimal texts; whole litoshis make their differences exact, "0.2" being
// 20'000'000.
std::uint64_t litoshis(const json& ltc) {
    return parse_ltc(ltc.get<std::string>()).value();
}

// Derives the address from the signers that the bridge publishes instead of asking for it, so a
// test can compare both results. It keeps a reference to the client, which must outlive it.
class Depositor {
  public:
    Depositor(const BridgeClient& client) : client_(client) {
        const json signers = client.get("api/info").json["signers"];
        // wallet_ has its own initializer and is complete before this body runs, so its address
        // can be used here.
        derived_ = wallet_core({{"op", "depositAddress"},
                                {"address", wallet_.address},
                                {"signers", signers}})["address"];
    }

    const TestWallet& wallet() const { return wallet_; }
    const std::string& derived() const { return derived_; }
    json deposits() const {
        const Answer answer = client_.get("api/deposits/" + wallet_.address);
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
        EXPECT_EQ(answer.status, 200) << answer.body;
        return answer.json;
    }

  private:
    const BridgeClient& client_;
    TestWallet wallet_ = TestWallet::make();
    std::string derived_;
};

TEST_F(DepositsTest, DepositConfirmsAndIsCreditedOnKestoLessTheFee) {
    const Depositor depositor(client());
    const Answer address =
        client().post("api/deposit-address", {{"address", depositor.wallet().address}});
    ASSERT_EQ(address.status, 200) << address.body;
    EXPECT_EQ(address.json["depositAddress"], depositor.derived());
    EXPECT_EQ(depositor.deposits(), json::array());
    // The audit is compared by difference, so the amounts need not start at zero.
    const json audit_before = client().get("api/status").json["audit"];

    const std::string txid = bridge().pay("litecoin", depositor.derived(), "0.2");
    json deposit = depositor.deposits().at(0);
    // The output's index is not known beforehand and is taken from the answer. Comparing the whole
    // object also proves that "credited" and "creditTxid" are still absent.
    EXPECT_EQ(deposit, (json{{"txid", txid},
                             {"vout", deposit["vout"]},
                             {"amount", "0.2"},
                             {"confirmations", 0},
                             {"required", 1},
                             {"status", "confirming"}}));

    // One block is enough for 0.2. The credit is then sent, less 0.0001, but waits for a KESTO
    // block: hence "crediting" and a pending balance.
    bridge().mine("litecoin", 1);
    deposit = depositor.deposits().at(0);
    EXPECT_EQ(deposit["status"], "crediting");
    EXPECT_EQ(deposit["confirmations"], 1);
    EXPECT_EQ(deposit["credited"], "0.1999");
    ASSERT_TRUE(deposit.contains("creditTxid")) << deposit;
    const json pending = client().get("api/address/" + depositor.wallet().address).json;
    EXPECT_EQ(pending["pending"], "0.1999");
    EXPECT_EQ(pending["history"][0]["txid"], deposit["creditTxid"]);

    bridge().mine("kesto", 1);
    const json credited = depositor.deposits().at(0);
    EXPECT_EQ(credited["status"], "credited");
    EXPECT_EQ(credited["creditTxid"], deposit["creditTxid"]);
    EXPECT_EQ(client().get("api/address/" + depositor.wallet().address).json["confirmed"],
              "0.1999");
    const json audit = client().get("api/status").json["audit"];
    // Locked grows by the full 20'000'000 and circulating by 10'000 less, the fee.
    EXPECT_EQ(litoshis(audit["locked"]) - litoshis(audit_before["locked"]), 20'000'000u);
    EXPECT_EQ(litoshis(audit["circulating"]) - litoshis(audit_before["circulating"]), 19'990'000u);
    EXPECT_EQ(audit["solvent"], true);

    // No second credit, however many blocks follow.
    bridge().mine("", 3);
    EXPECT_EQ(client().get("api/address/" + depositor.wallet().address).json["confirmed"],
              "0.1999");
}

TEST_F(DepositsTest, TiersSetTheConfirmationsAndDepositsOutsideTheLimitsAreHeld) {
    const Depositor depositor(client());
    bridge().pay("litecoin", depositor.derived(), "1");
    bridge().pay("litecoin", depositor.derived(), "11");
    bridge().pay("litecoin", depositor.derived(), "0.0005");

    // Fetches the list anew on each call, so it shows the state after the latest block. Looking up
    // by amount avoids relying on the list's order and needs distinct amounts.
    const auto by_amount = [&](const std::string& amount) {
        for (const json& deposit : depositor.deposits())
            if (deposit["amount"] == amount) return deposit;
        ADD_FAILURE() << "no deposit of " << amount;
        return json();
    };
    EXPECT_EQ(by_amount("1")["required"], 2);
    EXPECT_EQ(by_amount("11")["required"], 3);
    for (const char* amount : {"11", "0.0005"}) {
        EXPECT_EQ(by_amount(amount)["status"], "held") << amount;
        EXPECT_NE(by_amount(amount).value("reason", ""), "") << amount;
    }

    bridge().mine("litecoin", 1);
    EXPECT_EQ(by_amount("1")["status"], "confirming");
    // Three blocks in all, as many as the deposit of 11 requires, so it is its size and not a lack
    // of confirmations that still holds it.
    bridge().mine("litecoin", 2);
    EXPECT_EQ(by_amount("1")["status"], "crediting");
    EXPECT_EQ(by_amount("11")["status"], "held");
    EXPECT_FALSE(by_amount("11").contains("creditTxid"));
    bridge().mine("kesto", 1);
    // 1 less 0.0001; neither held deposit has added anything.
    EXPECT_EQ(client().get("api/address/" + depositor.wallet().address).json["confirmed"],
              "0.9999");
}

TEST_F(DepositsTest, AWalletSignedDepositIsCreditedToo) {
    const Depositor depositor(client());
    const TestWallet& wallet = depositor.wallet();
    ASSERT_EQ(client().post("api/ltc/watch", {{"address", wallet.address}}).status, 200);
    bridge().pay("litecoin", wallet.address, "1");
    bridge().mine("litecoin", 1);
    // 30'000'000 litoshis are 0.3, which one confirmation covers and which gives 0.2999 after the
    // fee.
    const Answer sent = wallet.pay(client(), "litecoin", depositor.derived(), 30'000'000, 2);
    ASSERT_EQ(sent.status, 200) << sent.body;
    EXPECT_EQ(depositor.deposits().at(0)["txid"], sent.json["txid"]);
    bridge().mine("litecoin", 1);
    bridge().mine("kesto", 1);
    EXPECT_EQ(depositor.deposits().at(0)["status"], "credited");
    EXPECT_EQ(client().get("api/address/" + wallet.address).json["confirmed"], "0.2999");
}

}  // namespace
}  // namespace localbridge::test
