/*
 * Checks the regtest node support code against a real node: mining and wallet payments, the codes
 * of RPC errors, a node without a minimum relay fee, and what a node leaves in the home folder.
 * The fixture tests reach their node through node(), while the home folder test starts its own so
 * that the node's scope ends before the folder is examined. The last test needs no node and covers
 * amount formatting alone.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/regtest_node.h"
#include "temporary_home.h"

namespace dwc::test {
namespace {

using kesto::test::TemporaryHome;

using RegtestNodeSmoke = RegtestNodeTest;
using ZeroFeeRegtestNodeSmoke = ZeroFeeRegtestNodeTest;

TEST_F(RegtestNodeSmoke, MinesMaturesAndPays) {
    EXPECT_EQ(node().block_count(), 0);
    // A coinbase needs 100 blocks on top of it, so 101 blocks leave one spendable for the payment
    // below.
    node().mine(101);
    EXPECT_EQ(node().block_count(), 101);

    const std::string address = node().new_address("bech32");
    EXPECT_EQ(address.rfind("rltc1", 0), 0U);
    const std::string txid = node().send_to_address(address, 123'456'789);
    EXPECT_EQ(node().confirmations(txid), 0);
    const std::string hex = node().get_raw_transaction(txid);
    EXPECT_EQ(node().decode_raw_transaction(hex)["txid"], txid);
    node().mine(1);
    EXPECT_EQ(node().confirmations(txid), 1);
}

TEST_F(RegtestNodeSmoke, ErrorAnswersCarryTheirCode) {
    try {
        node().call("getblockhash", {1000});
        FAIL() << "a height beyond the tip has no block";
    } catch (const RpcError& error) {
        // Litecoin Core answers a parameter out of range with -8 and, in the next case, bytes it
        // cannot decode with -22.
        EXPECT_EQ(error.code(), -8);
    }
    try {
        node().test_mempool_accept("00");
        FAIL() << "one byte is no transaction";
    } catch (const RpcError& error) {
        EXPECT_EQ(error.code(), -22);
    }
}

TEST_F(ZeroFeeRegtestNodeSmoke, RelaysWithoutMinimumFee) {
    const auto info = node().call("getmempoolinfo");
    EXPECT_EQ(info["minrelaytxfee"].get<double>(), 0.0);
}

// Debian's /usr/bin/litecoind is a wrapper that writes ~/.litecoin/litecoin.conf and DB_CONFIG
// into the home folder; a test's node keeps everything in its own data directory.
TEST(RegtestNodeHome, WritesNothingIntoTheHomeFolder) {
    if (const auto reason = RegtestNode::unavailable_reason()) GTEST_SKIP() << *reason;
    const TemporaryHome home;
    {
        const auto node = RegtestNode::start();
        EXPECT_EQ(node->block_count(), 0);
    }
    EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

TEST(LtcAmount, WritesEightDecimals) {
    EXPECT_EQ(ltc_amount(0), "0.00000000");
    EXPECT_EQ(ltc_amount(123'456'789), "1.23456789");
    EXPECT_EQ(ltc_amount(8'400'000'000'000'000), "84000000.00000000");
}

}  // namespace
}  // namespace dwc::test
