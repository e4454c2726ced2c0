/*
 * Builds payments with the core library and lets a regtest node judge them, then has the library
 * decode transactions the node made. Wallet mines coins to a fixed key and turns one coin at a
 * time into a buildPayment request; expect_accepted_and_mined carries the answer through the
 * node's mempool check, broadcast and confirmation. For the input limit, fan_out first splits a
 * coinbase into many small coins, and the test then asks for the largest possible payment and for
 * one litoshi more. Coins must be mined and matured before anything spends them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/crypto/hash.h"
#include "common/encoding/hex.h"
#include "dwc.h"
#include "lib/destination.h"
#include "lib/key.h"
#include "lib/planner.h"
#include "lib/transaction.h"
#include "support/core_call.h"
#include "support/regtest_node.h"

namespace dwc {
namespace {

using nlohmann::json;
using test::RegtestNode;

const Versions regtest = litecoin_regtest_versions();
const json regtest_json = {
    {"p2pkh", regtest.p2pkh}, {"p2sh", regtest.p2sh}, {"wif", regtest.wif}, {"hrp", regtest.hrp}};

// Makes the same key on every run, with a different one for each `last`. The leading 0x4b keeps
// the number above zero and below the curve order whatever `last` is, so value() has a key to
// return.
Key key_of(std::uint8_t last) {
    std::array<std::uint8_t, 32> bytes{};
    bytes[0] = 0x4b;
    bytes[31] = last;
    return Key::from_bytes(bytes).value();
}

// The node writes amounts in LTC as JSON numbers, which are read as doubles. The product can fall
// just short of a whole number, so it is rounded and not cut off: 0.01 gives 1,000,000.
std::uint64_t litoshis_of(const json& ltc) {
    return static_cast<std::uint64_t>(std::llround(ltc.get<double>() * 1e8));
}

// The wallet: one key, its P2WPKH address, and coinbase coins mined to it and matured.
struct Wallet {
    Key key = key_of(1);
    std::string address = key.destination().address(regtest);
    std::string script = kesto::hex_encode(key.destination().pk_script());

    // Output 0 of a coinbase paid to the wallet. The raw transaction is kept because a
    // buildPayment request carries it under rawTxs.
    struct Coin {
        std::string txid;
        std::string raw;
        std::uint64_t value;
    };
    std::vector<Coin> coins;

    // Adds `count` coins, one for each block mined to the address, then buries them. The chain
    // grows by count + 100 blocks per call, so 8 coins take 108 blocks. Change from later payments
    // is not added to `coins`.
    void mine_coins(RegtestNode& node, int count) {
        const json blocks = node.generate_to_address(count, address);
        for (const auto& hash : blocks) {
            const json block = node.call("getblock", {hash, 1});
            // The first transaction of a block is its coinbase, the one that pays the wallet.
            const std::string id = block["tx"][0];
            const std::string raw = node.get_raw_transaction(id);
            const json decoded = node.decode_raw_transaction(raw);
            coins.push_back({id, raw, litoshis_of(decoded["vout"][0]["value"])});
        }
        node.mine(100);  // coinbase outputs mature after 100 blocks
    }

    // A buildPayment of one coin, the coin taken from the back.
    json build(RegtestNode& node, const std::string& to, std::uint64_t amount,
               std::uint64_t fee_rate, const std::string& data = "") {
        // The wallet must still hold a coin. The coin is used up even if the core answers with an
        // error, so a later call does not offer it again.
        const Coin coin = coins.back();
        coins.pop_back();
        json request = {
            {"op", "buildPayment"},
            {"key", kesto::hex_encode(key.secret().span())},
            {"utxos", json::array({{{"txid", coin.txid},
                                    {"vout", 0},
                                    {"value", std::to_string(coin.value)},
                                    {"script", script},
                                    {"confirmations", node.confirmations(coin.txid)}}})},
            {"rawTxs", {{coin.txid, coin.raw}}},
            {"toAddress", to},
            {"amount", std::to_string(amount)},
            {"feeRate", fee_rate},
            {"versions", regtest_json},
        };
        if (!data.empty()) request["data"] = data;
        return call_core(request);
    }
};

// The node must accept the transaction, give it our id, and confirm it in the next block.
void expect_accepted_and_mined(RegtestNode& node, const json& built) {
    ASSERT_FALSE(built.contains("error")) << built;
    // This check has to come before the broadcast: once the transaction is in the mempool, the
    // node would turn it down as already known.
    const json verdict = node.test_mempool_accept(built["hex"]);
    EXPECT_TRUE(verdict["allowed"].get<bool>()) << verdict;
    EXPECT_EQ(verdict["txid"], built["txid"]);
    EXPECT_EQ(node.send_raw_transaction(built["hex"]), built["txid"].get<std::string>());
    node.mine(1);
    EXPECT_EQ(node.confirmations(built["txid"]), 1);
}

// Gives the wallet `count` coins of 100,000 litoshis in one confirmed transaction, spending a
// matured coinbase coin of its own; returns that transaction's id and raw form.
std::pair<std::string, std::string> fan_out(RegtestNode& node, Wallet& wallet, int count) {
    wallet.mine_coins(node, 1);
    const Wallet::Coin coinbase = wallet.coins.back();
    wallet.coins.pop_back();
    const Bytes script = wallet.key.destination().pk_script();
    // The plan is filled in by hand because a buildPayment request names a single toAddress, while
    // this transaction needs `count` equal outputs.
    Plan plan;
    plan.unsigned_tx.version = 2;
    TxIn input;
    input.previous = OutPoint{*Txid::from_hex(coinbase.txid), 0};
    input.sequence = 0xFFFFFFFD;
    // A segwit signature commits to the value of the coin it spends, so the input carries the
    // value and script of the coinbase output.
    input.spent_value = coinbase.value;
    input.spent_script = script;
    plan.unsigned_tx.inputs.push_back(std::move(input));
    const std::uint64_t paid = 100'000ULL * static_cast<std::uint64_t>(count);
    // The coinbase must cover the coins, a fee of 1,000,000 litoshis and some change; otherwise
    // the unsigned subtraction below would wrap. For 1,465 coins that means more than 147,500,000
    // litoshis.
    EXPECT_GT(coinbase.value, paid + 1'000'000) << "the regtest subsidy has halved too often";
    // The equal coins come first, so their vout numbers run from 0 to count - 1 and the change
    // sits at index `count`.
    plan.unsigned_tx.outputs.assign(static_cast<std::size_t>(count), TxOut{100'000, script});
    plan.unsigned_tx.outputs.push_back(TxOut{coinbase.value - paid - 1'000'000, script});
    plan.from_script = script;
    // Encoded only now that the inputs and outputs are complete, so that the hex and the
    // transaction agree.
    plan.unsigned_hex = kesto::hex_encode(encode_tx(plan.unsigned_tx));
    const auto signed_tx = sign_plan(wallet.key, plan);
    EXPECT_TRUE(signed_tx) << signed_tx.error();
    EXPECT_EQ(node.send_raw_transaction(signed_tx->hex), signed_tx->txid);
    node.mine(1);
    return {signed_tx->txid, signed_tx->hex};
}

// The most that 1,464 coins can pay is accepted by the node; a litoshi more needs a 1,465th
// input, past what the node relays, and is refused before anything is signed.
void pays_the_most_one_transaction_holds(RegtestNode& node, std::uint64_t fee_rate,
                                         std::uint64_t largest, const std::string& refusal) {
    Wallet wallet;
    // One coin more than a payment can use. The wallet then owns 146,500,000 litoshis, enough for
    // the refused amount, so the refusal comes from the number of inputs and not from a lack of
    // money.
    const auto [id, raw] = fan_out(node, wallet, 1'465);
    json utxos = json::array();
    for (int vout = 0; vout < 1'465; ++vout)
        utxos.push_back({{"txid", id},
                         {"vout", vout},
                         {"value", "100000"},
                         {"script", wallet.script},
                         {"confirmations", 1}});
    // Each coin comes from the same transaction, so rawTxs needs one entry. The amount is left out
    // here and set before each of the two calls.
    json request = {
        {"op", "buildPayment"},
        {"key", kesto::hex_encode(wallet.key.secret().span())},
        {"utxos", utxos},
        {"rawTxs", {{id, raw}}},
        {"toAddress", node.new_address()},
        {"feeRate", fee_rate},
        {"versions", regtest_json},
    };

    request["amount"] = std::to_string(largest + 1);
    // The whole answer is compared, so a refusal may hold nothing besides its message.
    EXPECT_EQ(call_core(request), json({{"error", refusal}}));

    request["amount"] = std::to_string(largest);
    const json built = call_core(request);
    ASSERT_FALSE(built.contains("error")) << built;
    EXPECT_EQ(node.decode_raw_transaction(built["hex"])["vin"].size(), 1'464u);
    const json verdict = node.test_mempool_accept(built["hex"]);
    EXPECT_TRUE(verdict["allowed"].get<bool>()) << verdict;
}

class RegtestPayments : public test::RegtestNodeTest {};

TEST_F(RegtestPayments, PaysEveryDestinationKind) {
    Wallet wallet;
    // Seven payees and the data payment take one coin each.
    wallet.mine_coins(node(), 8);

    const Key other = key_of(2);
    const Bytes program = other.destination().program();
    // A version 0 witness program: the version byte, a push of 20 bytes, then the key hash. Its
    // hash160 gives the P2SH form of a P2WPKH address.
    Bytes redeem = {0x00, 0x14};
    redeem.insert(redeem.end(), program.begin(), program.end());
    // The witness script is the single opcode OP_TRUE. Its hash is enough here, since the test
    // pays this output but does not spend it.
    const kesto::Hash256 witness_script_hash = kesto::sha256(std::vector<std::uint8_t>{0x51});
    const auto public_key = other.public_key();
    // Leaves out the first byte of the compressed key, which holds the parity, so the x coordinate
    // that a P2TR program consists of remains.
    const Bytes x_only(public_key.begin() + 1, public_key.end());
    const struct {
        const char* kind;
        std::string address;
    } payees[] = {
        {"P2PKH (the node's)", node().new_address("legacy")},
        {"P2SH (the node's)", node().new_address("p2sh-segwit")},
        {"P2WPKH (the node's)", node().new_address("bech32")},
        {"P2PKH", Destination::make(Destination::p2pkh, program)->address(regtest)},
        {"P2SH", Destination::make(Destination::p2sh, kesto::hash160(redeem))->address(regtest)},
        {"P2WSH", Destination::make(Destination::p2wsh, witness_script_hash)->address(regtest)},
        {"P2TR", Destination::make(Destination::p2tr, x_only)->address(regtest)},
    };
    for (const auto& payee : payees) {
        SCOPED_TRACE(payee.kind);
        const json built = wallet.build(node(), payee.address, 1'000'000, 2);
        expect_accepted_and_mined(node(), built);
        const json decoded = node().decode_raw_transaction(built["hex"]);
        EXPECT_EQ(litoshis_of(decoded["vout"][0]["value"]), 1'000'000u);
        // Depending on its version, the node reports one address or a list of them.
        const json& paid = decoded["vout"][0]["scriptPubKey"];
        const std::string node_address =
            paid.contains("address") ? paid["address"] : paid["addresses"][0];
        EXPECT_EQ(node_address, payee.address);
    }

    SCOPED_TRACE("data output");
    const json with_data = wallet.build(node(), node().new_address(), 1'000'000, 2,
                                        "584a5154"
                                        "00"
                                        "0102");
    expect_accepted_and_mined(node(), with_data);
    const json decoded = node().decode_raw_transaction(with_data["hex"]);
    // 6a is OP_RETURN and 07 the length of the seven data bytes. The data output follows directly
    // after the payment at index 0.
    EXPECT_EQ(decoded["vout"][1]["scriptPubKey"]["hex"], "6a07584a5154000102");
}

TEST_F(RegtestPayments, DecodesTheNodesOwnTransactions) {
    Wallet wallet;
    wallet.mine_coins(node(), 1);
    node().mine(101);  // a mature coin for the node's own wallet
    const std::string coinbase = wallet.coins[0].txid;
    const std::string paid = node().send_to_address(wallet.address, 12'345'678);
    node().mine(1);

    // An ordinary payment and a coinbase cover both kinds of input.
    for (const std::string& id : {paid, coinbase}) {
        SCOPED_TRACE(id);
        const std::string raw = node().get_raw_transaction(id);
        const json answer =
            call_core({{"op", "decodeTx"}, {"hex", raw}, {"versions", regtest_json}});
        ASSERT_FALSE(answer.contains("error")) << answer;
        EXPECT_EQ(answer["txid"], id);
        const json node_view = node().decode_raw_transaction(raw);
        ASSERT_EQ(answer["outputs"].size(), node_view["vout"].size());
        for (std::size_t i = 0; i < node_view["vout"].size(); ++i) {
            const json& theirs = node_view["vout"][i];
            const json& ours = answer["outputs"][i];
            EXPECT_EQ(ours["script"], theirs["scriptPubKey"]["hex"]);
            EXPECT_EQ(ours["value"], std::to_string(litoshis_of(theirs["value"])));
            const json& script = theirs["scriptPubKey"];
            // An output for which the node names no address, such as a data output, is compared by
            // script and value alone.
            if (script.contains("address")) {
                EXPECT_EQ(ours["address"], script["address"]);
            } else if (script.contains("addresses")) {
                EXPECT_EQ(ours["address"], script["addresses"][0]);
            }
        }
        ASSERT_EQ(answer["inputs"].size(), node_view["vin"].size());
        for (std::size_t i = 0; i < node_view["vin"].size(); ++i) {
            const json& input = node_view["vin"][i];
            // A coinbase spends no earlier output: its input holds a zero id and the index
            // 0xFFFFFFFF, which is 4294967295. The node shows a "coinbase" field there in place of
            // txid and vout.
            const std::string expected = input.contains("coinbase")
                                             ? std::string(64, '0') + ":4294967295"
                                             : input["txid"].get<std::string>() + ":" +
                                                   std::to_string(input["vout"].get<int>());
            EXPECT_EQ(answer["inputs"][i], expected);
        }
    }
    // The node's payment to us shows our own address among its outputs.
    const json ours = call_core({{"op", "decodeTx"},
                                 {"hex", node().get_raw_transaction(paid)},
                                 {"versions", regtest_json}});
    // The node may put its change before or after the payment, so the outputs are searched and not
    // picked by index.
    bool found = false;
    for (const auto& output : ours["outputs"])
        found = found ||
                (output.value("address", "") == wallet.address && output["value"] == "12345678");
    EXPECT_TRUE(found) << ours;
}

TEST_F(RegtestPayments, RefusesBeforeSigningWhatTheNodeWouldNotRelay) {
    // The 1,464 inputs are worth 146,400,000 litoshis. Less 199,982 that leaves 146,200,018, which
    // the message writes as 1.46200018 LTC.
    pays_the_most_one_transaction_holds(
        node(), 2, 146'400'000 - 199'982,
        "this payment needs more coins than one transaction can hold; at most 1.46200018 LTC can "
        "be sent in one transaction now");
}

// Payments at fee rate zero need a node without a minimum relay fee, or its mempool would refuse
// them.
class ZeroFeePayments : public test::ZeroFeeRegtestNodeTest {};

TEST_F(ZeroFeePayments, RefusesBeforeSigningWhatTheNodeWouldNotRelay) {
    pays_the_most_one_transaction_holds(
        node(), 0, 146'400'000 - 99,
        "this payment needs more coins than one transaction can hold; at most 1.46399901 LTC can "
        "be sent in one transaction now");
}

TEST_F(ZeroFeePayments, AcceptsAPaymentAtFeeRateZero) {
    Wallet wallet;
    wallet.mine_coins(node(), 1);
    const json built = wallet.build(node(), node().new_address(), 1'000'000, 0);
    ASSERT_FALSE(built.contains("error")) << built;
    // Even at rate zero the payment is expected to leave one litoshi as its fee.
    EXPECT_EQ(built["fee"], "1");
    expect_accepted_and_mined(node(), built);
}

}  // namespace
}  // namespace dwc
