/*
 * Sends sweep requests through the library's text interface and checks the JSON that comes back,
 * where a failure is an object with an error member. call parses what call_text gets from
 * dwc_call. The SweepRequests fixture funds three coins of two keys, and its request method gives
 * a complete request that a test then alters. A build may carry the unsigned hex of an earlier
 * plan answer, which ties the two operations together.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "common/encoding/hex.h"
#include "dwc.h"
#include "sweep/sweep_fixture.h"

namespace dwc::test {
namespace {

using nlohmann::json;

std::string call_text(const json& request) {
    // The string is copied out before answer goes out of scope and dwc_free releases the buffer.
    // The dumped request lives until dwc_call returns.
    const std::unique_ptr<char, void (*)(char*)> answer(dwc_call(request.dump().c_str()), dwc_free);
    return answer.get();
}

json call(const json& request) {
    return json::parse(call_text(request));
}

const std::string key_one = "0000000000000000000000000000000000000000000000000000000000000001";

TEST(AddressesForKey, CompressedKeyHasAllFourAddresses) {
    const json answer = call({{"op", "addressesForKey"}, {"key", key_one}, {"compressed", true}});
    EXPECT_EQ(answer["publicKey"],
              "0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798");
    EXPECT_EQ(answer["p2pkh"],
              (json{{"address", "LVuDpNCSSj6pQ7t9Pv6d6sUkLKoqDEVUnJ"},
                    {"script", "76a914751e76e8199196d454941c45d1b3a323f1433bd688ac"}}));
    EXPECT_EQ(answer["p2wpkh"], (json{{"address", "ltc1qw508d6qejxtdg4y5r3zarvary0c5xw7kgmn4n9"},
                                      {"script", "0014751e76e8199196d454941c45d1b3a323f1433bd6"}}));
    // The hash between 0xa9 0x14 and 0x87 is that of the redeem script, so it differs from the key
    // hash in the two scripts above.
    EXPECT_EQ(answer["p2shP2wpkh"]["script"], "a914bcfeb728b584253d5f3f70bcb780e9ef218a68f487");
    EXPECT_EQ(answer["p2shP2wpkh"]["address"].get<std::string>().front(), 'M');
    const std::string p2tr_script = answer["p2tr"]["script"];
    EXPECT_EQ(p2tr_script.substr(0, 4), "5120");
    EXPECT_EQ(answer["p2tr"]["address"].get<std::string>().substr(0, 5), "ltc1p");
}

TEST(AddressesForKey, UncompressedKeyHasOnlyP2pkh) {
    // Other version bytes must reach the address: with 0x6F it starts with m here. Comparing text
    // rather than parsed JSON also pins the order of the members.
    const json request = {
        {"op", "addressesForKey"},
        {"key", key_one},
        {"compressed", false},
        {"versions", {{"p2pkh", 0x6F}, {"p2sh", 0x3A}, {"wif", 0xEF}, {"hrp", "rltc"}}}};
    // The whole compact answer, members in key order.
    EXPECT_EQ(
        call_text(request),
        R"({"p2pkh":{"address":"mtoKs9V381UAhUia3d7Vb9GNak8Qvmcsme","script":"76a91491b24bf9f5288532960ac687abb035127b1d28a588ac"},)"
        R"("p2shP2wpkh":null,"p2tr":null,"p2wpkh":null,"publicKey":"0479be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798)"
        R"(483ada7726a3c4655da4fbfc0e1108a8fd17b448a68554199c47d08ffb10d4b8"})");
}

TEST(AddressesForKey, RefusesKeysThatAreNotHexKeys) {
    // This key fails in decoding. The next one is 32 bytes of valid hex but zero, which is not a
    // secp256k1 secret.
    EXPECT_EQ(call({{"op", "addressesForKey"}, {"key", "zz"}, {"compressed", true}}),
              (json{{"error", "key is not hex"}}));
    EXPECT_EQ(
        call({{"op", "addressesForKey"}, {"key", std::string(64, '0')}, {"compressed", true}}),
        (json{{"error", "not a valid private key"}}));
}

// Coins of two keys, funded by made-up transactions, for the plan and build kinds.
class SweepRequests : public ::testing::Test {
  protected:
    SweepRequests() {
        const std::string a = funding.fund({TxOut{300'000, script_of(first, AddressKind::P2tr)},
                                            TxOut{200'000, script_of(second, AddressKind::P2pkh)}});
        const std::string b = funding.fund(script_of(first, AddressKind::P2shP2wpkh), 100'000);
        // Transaction a holds the taproot coin at output 0 and the p2pkh coin at output 1; b holds
        // the nested coin. Listing them as b:0, a:1, a:0 means that an answer in funding order
        // would be noticed.
        inputs = {{{"txid", b}, {"vout", 0}, {"keyIndex", 0}},
                  {{"txid", a}, {"vout", 1}, {"keyIndex", 1}},
                  {{"txid", a}, {"vout", 0}, {"keyIndex", 0}}};
    }

    json request(const std::string& op) const {
        // The compressed flags must match first and second: the same secret with the other flag
        // has another p2pkh script and would not own the coin. A fresh object is returned, so a
        // test's changes leave inputs as they were.
        return {{"op", op},
                {"inputs", inputs},
                {"keys",
                 {{{"key", kesto::hex_encode(first.key.secret())}, {"compressed", true}},
                  {{"key", kesto::hex_encode(second.key.secret())}, {"compressed", false}}}},
                {"rawTxs", funding.raw_txs},
                {"toAddress", "ltc1qw508d6qejxtdg4y5r3zarvary0c5xw7kgmn4n9"}};
    }

    SweepKey first = sweep_key(0x11, 0x01);
    SweepKey second = sweep_key(0x22, 0x02, false);
    Funding funding;
    json inputs;
};

TEST_F(SweepRequests, PlanAnswer) {
    json plan_request = request("planSweep");
    plan_request["feeRate"] = 3;
    const json plan = call(plan_request);
    ASSERT_FALSE(plan.contains("error")) << plan.dump();

    // vsize: base 4 + 1 + 1 + 8 + 1 + 22 + 4 + 64 + 181 + 41, witness 2 + 109 + 1 + 66.
    EXPECT_EQ(plan["vsize"], 327 + 45);
    // The 178 witness bytes count a quarter, 44.5, rounded up to 45. At 327 + 45 = 372 and rate 3
    // the fee is 1116, which leaves 598884 for the output. Amounts are decimal text; sizes and
    // indexes are numbers.
    EXPECT_EQ(plan["fee"], std::to_string(372 * 3));
    EXPECT_EQ(plan["totalIn"], "600000");
    ASSERT_EQ(plan["outputs"].size(), 1U);
    EXPECT_EQ(plan["outputs"][0], (json{{"address", "ltc1qw508d6qejxtdg4y5r3zarvary0c5xw7kgmn4n9"},
                                        {"kind", "address"},
                                        {"script", "0014751e76e8199196d454941c45d1b3a323f1433bd6"},
                                        {"value", std::to_string(600'000 - 372 * 3)}}));
    // Request order is kept, so this is the uncompressed key's coin. Its address is worked out
    // here from the hash160 of the 65-byte key.
    const json& second_input = plan["inputs"][1];
    EXPECT_EQ(second_input,
              (json{{"address", Destination::make(0, kesto::hash160(second.public_key()))
                                    .value()
                                    .address(litecoin_main_versions())},
                    {"keyIndex", 1},
                    {"kind", "p2pkh"},
                    {"txid", inputs[1]["txid"]},
                    {"value", "200000"},
                    {"vout", 1}}));
    EXPECT_EQ(plan["inputs"][0]["kind"], "p2shP2wpkh");
    EXPECT_EQ(plan["inputs"][2]["kind"], "p2tr");
    EXPECT_EQ(plan["inputs"][2]["address"].get<std::string>().substr(0, 5), "ltc1p");

    const std::string hex = plan["unsignedHex"];
    // Version 2 in little-endian order, then the count of three inputs at once: no marker, so this
    // is the form without witnesses.
    EXPECT_EQ(hex.substr(0, 10), "0200000003");

    // Without "feeRate" the rate is 2.
    json default_rate = call(request("planSweep"));
    EXPECT_EQ(default_rate["fee"], std::to_string(372 * 2));
}

TEST_F(SweepRequests, BuildComparesTheReviewedHexExactly) {
    const json plan = call(request("planSweep"));
    const std::string reviewed = plan["unsignedHex"];

    json build = request("buildSweep");
    build["unsignedHex"] = reviewed;
    const json signed_answer = call(build);
    ASSERT_FALSE(signed_answer.contains("error")) << signed_answer.dump();
    EXPECT_EQ(signed_answer["fee"], plan["fee"]);
    const auto bytes = kesto::hex_decode(signed_answer["hex"].get<std::string>()).value();
    // The bytes are in witness form, yet the id has to come out as that of the form without
    // witnesses.
    const auto id = txid(bytes);
    ASSERT_TRUE(id);
    EXPECT_EQ(signed_answer["txid"], *id);
    EXPECT_EQ(signed_answer.size(), 3U);

    // Without a reviewed hex nothing is compared; signing is deterministic.
    EXPECT_EQ(call(request("buildSweep")), signed_answer);

    // Upper case spells the same bytes, yet is refused: the comparison is of text, not of decoded
    // transactions.
    std::string upper = reviewed;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    build["unsignedHex"] = upper;
    EXPECT_EQ(call(build),
              (json{{"error", "the sweep changed since it was reviewed; nothing was signed"}}));
    // One byte short, so a matching beginning is not enough.
    build["unsignedHex"] = reviewed.substr(0, reviewed.size() - 2);
    EXPECT_EQ(call(build),
              (json{{"error", "the sweep changed since it was reviewed; nothing was signed"}}));
}

TEST_F(SweepRequests, FailureOrder) {
    // A bad second key is found before any coin is looked at.
    json bad_key = request("planSweep");
    // Two faults at once show the order: with no inputs, looking at the coins first would give
    // "there is nothing to sweep".
    bad_key["keys"][1]["key"] = "0x12";
    bad_key["inputs"] = json::array();
    EXPECT_EQ(call(bad_key), (json{{"error", "key is not hex"}}));

    // The address is decoded before planning begins.
    json bad_address = request("buildSweep");
    bad_address["inputs"] = json::array();
    bad_address["toAddress"] = "tltc1qw508d6qejxtdg4y5r3zarvary0c5xw7kgmn4n9";
    // Which address error comes is left open; it just must not be the one for the empty inputs.
    const json refused = call(bad_address);
    ASSERT_TRUE(refused.contains("error"));
    EXPECT_NE(refused["error"], "there is nothing to sweep");

    json empty = request("buildSweep");
    empty["inputs"] = json::array();
    EXPECT_EQ(call(empty), (json{{"error", "there is nothing to sweep"}}));

    json swapped = request("buildSweep");
    // Key 1 exists but the nested coin was paid to key 0, so the index is in range and ownership
    // fails.
    swapped["inputs"][0]["keyIndex"] = 1;
    EXPECT_EQ(call(swapped), (json{{"error", "output " + inputs[0]["txid"].get<std::string>() +
                                                 ":0 is not paid to key 1"}}));

    json missing = request("planSweep");
    // Two keys have indexes 0 and 1, so 2 is the first one out of range.
    missing["inputs"][2]["keyIndex"] = 2;
    EXPECT_EQ(call(missing), (json{{"error", "coin " + inputs[2]["txid"].get<std::string>() +
                                                 ":0 names key 2, which there isn't"}}));
}

}  // namespace
}  // namespace dwc::test
