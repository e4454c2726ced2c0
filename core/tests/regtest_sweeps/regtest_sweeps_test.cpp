/*
 * Sweeps coins held by bare private keys and lets a regtest node judge the result. A test imports
 * its keys, pays their addresses with fund, mines a block and sets to_address; sweep_and_confirm
 * then plans, builds, broadcasts and mines the sweep. The core is reached as JSON through
 * call_core, while the node supplies the coins and the verdict. The fixture's keys, inputs,
 * raw_txs and to_address are what sweep_request sends, so they must be filled before it runs.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dwc.h"
#include "support/core_call.h"
#include "support/regtest_node.h"

namespace dwc::test {
namespace {

using nlohmann::json;

const json regtest_versions = {{"p2pkh", 0x6F}, {"p2sh", 0x3A}, {"wif", 0xEF}, {"hrp", "rltc"}};

struct ImportedKey {
    std::string hex;
    bool compressed;
    // Maps a kind such as "p2wpkh" to an object with the address and its script, or to null when
    // the key has no address of that kind.
    json addresses;  // the addressesForKey answer
};

// ASSERT macros need a function returning void, so an error is recorded here with EXPECT and the
// answer is still returned; fund then stops at the missing address.
ImportedKey import_key(const std::string& hex, bool compressed) {
    const json answer = call_core({{"op", "addressesForKey"},
                                   {"key", hex},
                                   {"compressed", compressed},
                                   {"versions", regtest_versions}});
    EXPECT_FALSE(answer.contains("error")) << answer.dump();
    return {hex, compressed, answer};
}

class RegtestSweep : public RegtestNodeTest {
  protected:
    void SetUp() override {
        RegtestNodeTest::SetUp();
        // A skip or fatal failure in the base SetUp ends only that function, so it is checked
        // before node() is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // Coinbase money can be spent only after 100 further blocks. Mining 110 on a fresh chain
        // leaves the oldest rewards spendable.
        if (node().block_count() < 101) node().mine(110);
    }

    // Pays an address of the node's wallet money and records the coin for the sweep.
    void fund(std::size_t key_index, const std::string& kind, std::uint64_t litoshis) {
        const json& address = keys[key_index].addresses[kind];
        ASSERT_TRUE(address.is_object()) << kind;
        const std::string txid = node().send_to_address(address["address"], litoshis);
        const std::string hex = node().get_raw_transaction(txid);
        const json decoded = node().decode_raw_transaction(hex);
        // The wallet may add a change output at either position, so the output is found by its
        // script. If the node's script differs from the core's, vout stays -1 and the assertion
        // below fails.
        std::int64_t vout = -1;
        for (const json& output : decoded["vout"])
            if (output["scriptPubKey"]["hex"] == address["script"]) vout = output["n"];
        ASSERT_GE(vout, 0) << "the node paid " << address["address"];
        inputs.push_back({{"txid", txid}, {"vout", vout}, {"keyIndex", key_index}});
        raw_txs[txid] = hex;
    }

    // Planning and building share this body, so both see the same coins, keys and fee rate.
    json sweep_request(const std::string& op, std::uint64_t fee_rate) {
        json key_list = json::array();
        for (const ImportedKey& key : keys)
            key_list.push_back({{"key", key.hex}, {"compressed", key.compressed}});
        return {{"op", op},
                {"inputs", inputs},
                {"keys", key_list},
                {"rawTxs", raw_txs},
                {"toAddress", to_address},
                {"feeRate", fee_rate},
                {"versions", regtest_versions}};
    }

    // Plans, builds with the reviewed unsigned hex, checks the node's verdict, broadcasts and
    // mines; gives the signed hex.
    std::string sweep_and_confirm(std::uint64_t fee_rate) {
        const json plan = call_core(sweep_request("planSweep", fee_rate));
        EXPECT_FALSE(plan.contains("error")) << plan.dump();
        json build_request = sweep_request("buildSweep", fee_rate);
        build_request["unsignedHex"] = plan.value("unsignedHex", "");
        const json built = call_core(build_request);
        EXPECT_FALSE(built.contains("error")) << built.dump();
        // EXPECT lets the function go on, and reading an absent field of a const json is
        // undefined, so an error must leave here.
        if (plan.contains("error") || built.contains("error")) return {};

        const json verdict = node().test_mempool_accept(built["hex"]);
        EXPECT_EQ(verdict["allowed"], true) << verdict.dump();
        EXPECT_EQ(verdict["txid"], built["txid"]);
        EXPECT_EQ(node().send_raw_transaction(built["hex"]), built["txid"].get<std::string>());
        node().mine(1);
        EXPECT_EQ(node().confirmations(built["txid"]), 1);

        // The whole value arrives less the planned fee, which covers the node's own size.
        const json decoded = node().decode_raw_transaction(built["hex"]);
        EXPECT_EQ(decoded["vout"].size(), 1U);
        EXPECT_EQ(decoded["vin"].size(), inputs.size());
        // The plan's size is an upper bound: DER signatures vary in length, so the signed
        // transaction may come out smaller.
        EXPECT_LE(decoded["vsize"].get<std::uint64_t>(), plan["vsize"].get<std::uint64_t>());
        EXPECT_EQ(std::stoull(built["fee"].get<std::string>()),
                  std::stoull(plan["fee"].get<std::string>()));
        return built["hex"];
    }

    // The keyIndex in inputs is a position in this list, so its order must not change once fund
    // has run.
    std::vector<ImportedKey> keys;
    json inputs = json::array();
    json raw_txs = json::object();
    std::string to_address;
};

TEST_F(RegtestSweep, AllKindsOfSeveralKeysInOneTransaction) {
    keys = {import_key("0101010101010101010101010101010101010101010101010101010101010101", true),
            import_key("0202020202020202020202020202020202020202020202020202020202020202", false),
            import_key("0303030303030303030303030303030303030303030303030303030303030303", true),
            import_key("5c5c5c5c5c5c5c5c5c5c5c5c5c5c5c5c5c5c5c5c5c5c5c5c5c5c5c5c5c5c5c07", true)};
    ASSERT_TRUE(keys[1].addresses["p2wpkh"].is_null());
    // Key 1 is left out because it is uncompressed and has no segwit address. Three keys of four
    // kinds give 12 coins, and the five below make 17 inputs; key 3's coins here are 1,003,000
    // litoshis.
    for (std::size_t key : {0U, 2U, 3U})
        for (const char* kind : {"p2pkh", "p2shP2wpkh", "p2wpkh", "p2tr"})
            fund(key, kind, 1'000'000 + 1'000 * key);
    fund(1, "p2pkh", 2'000'000);
    fund(1, "p2pkh", 3'000'000);
    fund(0, "p2tr", 4'000'000);
    fund(3, "p2tr", 5'000'000);
    fund(2, "p2shP2wpkh", 6'000'000);
    node().mine(1);
    to_address = node().new_address("bech32");

    const std::string hex = sweep_and_confirm(2);
    // The first 8 hex digits are the 4-byte version; the next two bytes are the segwit marker 00
    // and flag 01.
    EXPECT_EQ(hex.substr(8, 4), "0001") << "witness form";
}

TEST_F(RegtestSweep, CompressedAndUncompressedP2pkhGoOutPlain) {
    keys = {import_key("0404040404040404040404040404040404040404040404040404040404040404", true),
            import_key("0505050505050505050505050505050505050505050505050505050505050505", false)};
    fund(0, "p2pkh", 1'500'000);
    fund(1, "p2pkh", 2'500'000);
    fund(1, "p2pkh", 3'500'000);
    node().mine(1);
    to_address = node().new_address("legacy");

    const std::string hex = sweep_and_confirm(3);
    // Three coins give the count byte 03, where the witness form would have its marker 00.
    EXPECT_EQ(hex.substr(8, 2), "03") << "plain form: the input count follows the version";
}

class ZeroFeeRegtestSweep : public RegtestSweep {
  protected:
    // Runs once before the first test of this suite, so the node has its options before SetUp asks
    // for it.
    static void SetUpTestSuite() { start_shared({.zero_fees = true}); }
};

TEST_F(ZeroFeeRegtestSweep, FeeRateZeroIsRelayedAndMined) {
    keys = {import_key("0606060606060606060606060606060606060606060606060606060606060606", true)};
    fund(0, "p2tr", 10'000);
    fund(0, "p2wpkh", 10'000);
    node().mine(1);
    to_address = node().new_address("p2sh-segwit");
    sweep_and_confirm(0);
}

}  // namespace
}  // namespace dwc::test
