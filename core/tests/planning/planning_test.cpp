/*
 * Follows a payment from a list of coins to signed bytes: planning takes coins and makes the
 * unsigned transaction, signing fills in the witnesses, and a last check compares the signed
 * outputs with the reviewed ones. Funding stands in for the server, holding coin listings and the
 * raw transactions that prove them, which tests then make disagree. Most expected numbers follow
 * from virtual size times the rate: one input with a payment and a change output is 141, and a
 * second input adds 68. Amounts are unsigned 64-bit litoshis, so several cases sit at the point of
 * overflow.
 */
#include "lib/planner.h"

#include <gtest/gtest.h>

#include <secp256k1.h>

#include <algorithm>
#include <limits>
#include <string>

#include "common/crypto/secp256k1_context.h"
#include "common/encoding/hex.h"
#include "lib/sighash.h"

namespace dwc {
namespace {

constexpr std::uint64_t u64_max = std::numeric_limits<std::uint64_t>::max();

Key key_of(std::uint8_t last) {
    std::array<std::uint8_t, 32> bytes{};
    bytes[31] = last;
    return Key::from_bytes(bytes).value();
}

// Each constant here is built from one above it, and Funding uses them too, so their order
// matters. wallet_hex is in lower case, the form a coin's listed script has to match.
const Key wallet_key = key_of(1);
const Bytes wallet_script = wallet_key.destination().pk_script();
const std::string wallet_hex = kesto::hex_encode(wallet_script);
const Bytes destination = key_of(2).destination().pk_script();

// Funding transactions made up for the tests; each call makes a new one with its own id.
struct Funding {
    // Raw transactions as hex, keyed by txid. A coin is proven against its entry here, so a
    // listing without an entry can't be spent.
    RawTxs raw_txs;
    std::vector<Utxo> coins;
    // Goes into the input's vout, so that transactions with equal outputs still get different
    // txids. Without it two coins of 50,000 would share one id and be refused as listed twice.
    std::uint32_t made = 0;

    // A funding transaction with these outputs; returns its txid text.
    std::string add_tx(const std::vector<TxOut>& outputs) {
        Transaction tx;
        tx.version = 2;
        TxIn input;
        input.previous.vout = made++;
        tx.inputs.push_back(input);
        tx.outputs = outputs;
        const Bytes raw = serialize_tx(tx, false);
        const std::string id = txid(raw).value();
        raw_txs[id] = kesto::hex_encode(raw);
        return id;
    }
    // A coin of the wallet listed with its value as the listed value.
    Utxo& add_coin(std::uint64_t value, std::int64_t confirmations = 6) {
        return add_listed(value, std::to_string(value), confirmations);
    }
    // value is what the funding output pays and listed is what the listing claims, so the two can
    // be made to disagree. The returned reference points into coins and lasts until the next coin
    // is added.
    Utxo& add_listed(std::uint64_t value, const std::string& listed,
                     std::int64_t confirmations = 6) {
        const std::string id = add_tx({TxOut{value, wallet_script}});
        coins.push_back(Utxo{id, 0, listed, wallet_hex, confirmations});
        return coins.back();
    }

    // Leaves the funding unchanged, so one set of coins can be planned again with other amounts
    // and rates.
    kesto::Result<Plan, PaymentRefusal> plan(
        std::uint64_t amount, std::uint64_t fee_rate,
        const std::optional<Bytes>& data = std::nullopt) const {
        return plan_payment(wallet_script, coins, raw_txs, destination, amount, data, fee_rate);
    }
};

std::string outcome(const kesto::Result<Plan, PaymentRefusal>& plan) {
    return plan ? "ok" : plan.error().message;
}

TEST(PlanPayment, FeeAndChangeOfOneOrTwoCoins) {
    // With 15,742 in, the change is 15,742 - 10,000 - 282 = 5,460 and is kept. With 15,741 it
    // would be 5,459, so the output is dropped and the whole remainder of 5,741 becomes the fee.
    // At rate 0 even 1 litoshi of change is kept.
    const struct {
        const char* name;
        std::vector<std::uint64_t> coins;
        std::uint64_t amount;
        std::uint64_t fee_rate;
        // The fee including any change given up. A second coin makes it (141 + 68) x 2 = 418. At
        // rate 1,773 it is 249,993, and the 7 litoshis given up bring it to exactly 250,000, the
        // highest fee allowed.
        std::uint64_t fee;
        // Empty when the plan has no change output, which also decides the number of outputs
        // expected below.
        std::optional<std::uint64_t> change;
    } cases[] = {
        {"change output", {100'000}, 10'000, 2, 282, 89'718},
        {"change below the threshold goes to the fee", {15'000}, 10'000, 2, 5'000, std::nullopt},
        {"change exactly at the threshold", {15'742}, 10'000, 2, 282, 5'460},
        {"change one below the threshold", {15'741}, 10'000, 2, 5'741, std::nullopt},
        {"rate 0 pays at least 1 and keeps any change", {100'000}, 10'000, 0, 1, 89'999},
        {"rate 0 with 1 litoshi of change", {10'002}, 10'000, 0, 1, 1},
        {"rate 0 without change", {10'001}, 10'000, 0, 1, std::nullopt},
        {"second coin needed", {10'000, 8'000}, 12'000, 2, 418, 5'582},
        {"fee just under the cap", {1'000'000}, 10'000, 1'773, 249'993, 740'007},
        {"fee at the cap once change is given up",
         {10'000 + 249'993 + 7},
         10'000,
         1'773,
         250'000,
         std::nullopt},
    };
    for (const auto& c : cases) {
        Funding funding;
        for (const auto value : c.coins) funding.add_coin(value);
        auto plan = funding.plan(c.amount, c.fee_rate);
        ASSERT_TRUE(plan) << c.name << ": " << plan.error().message;
        EXPECT_EQ(plan->fee, c.fee) << c.name;
        std::uint64_t total = 0;
        for (const auto value : c.coins) total += value;
        EXPECT_EQ(plan->total_in, total) << c.name;
        const auto outputs = plan->outputs();
        ASSERT_EQ(outputs.size(), c.change ? 2u : 1u) << c.name;
        EXPECT_EQ(outputs[0], (TxOut{c.amount, destination})) << c.name;
        if (c.change) {
            EXPECT_EQ(outputs[1], (TxOut{*c.change, wallet_script})) << c.name;
        }
        // Whatever goes in must come out as payment, change or fee; an error in dropping the
        // change would show here.
        EXPECT_EQ(plan->fee + c.amount + (c.change ? *c.change : 0), plan->total_in) << c.name;
    }
}

TEST(PlanPayment, RefusesWithEachMessage) {
    // The fee cap applies after small change has been added to the fee: 249,993 + 8 = 250,001 is
    // refused, though the size alone would cost less than the cap. At rate 1,800 the size alone
    // costs 141 x 1,800 = 253,800.
    const struct {
        const char* name;
        std::vector<std::uint64_t> coins;
        std::uint64_t amount;
        std::uint64_t fee_rate;
        // The sum needed is the amount plus the fee, 10,000 + 282, except that with no usable coin
        // the amount stands alone. For the largest 64-bit amount, where adding a fee would
        // overflow, the message also shows the amount alone.
        std::string error;
        bool coins_fall_short = false;  // the one refusal a caller may add to
    } cases[] = {
        {"below the smallest payment",
         {100'000},
         5'459,
         1,
         "the smallest payment on Litecoin is 5,460 litoshis (0.0000546 LTC)"},
        {"the smallest payment", {100'000}, 5'460, 1, "ok"},
        {"zero at rate 0", {100'000}, 0, 0, "the smallest payment is 1 litoshi"},
        {"one litoshi at rate 0", {100'000}, 1, 0, "ok"},
        {"the fee is not covered",
         {10'000},
         10'000,
         2,
         "not enough confirmed LTC: have 0.0001, need 0.00010282 including the fee",
         true},
        {"no coin",
         {},
         10'000,
         2,
         "not enough confirmed LTC: have 0, need 0.0001 including the fee",
         true},
        {"fee over the cap",
         {1'000'000},
         10'000,
         1'800,
         "the fee would be 0.002538 LTC; refusing to sign"},
        {"fee one over the cap",
         {10'000 + 249'993 + 8},
         10'000,
         1'773,
         "the fee would be 0.00250001 LTC; refusing to sign"},
        {"fee rate overflows", {100'000}, 10'000, u64_max, "amount too large"},
        {"amount and fee overflow",
         {100'000},
         u64_max,
         0,
         "not enough confirmed LTC: have 0.001, need 184,467,440,737.09551615 including the fee",
         true},
    };
    for (const auto& c : cases) {
        Funding funding;
        for (const auto value : c.coins) funding.add_coin(value);
        const auto plan = funding.plan(c.amount, c.fee_rate);
        EXPECT_EQ(outcome(plan), c.error) << c.name;
        // A plan that succeeded has no error to ask, so !plan has to be tested first.
        EXPECT_EQ(!plan && plan.error().coins_fall_short, c.coins_fall_short) << c.name;
    }
}

TEST(PlanPayment, PaysOnlyFromP2wpkh) {
    Funding funding;
    funding.add_coin(100'000);
    // The P2PKH script is 3 + 20 + 2 = 25 bytes. The P2WSH one also starts with version 0, so it
    // takes the program length, 32 against 20, to tell it from P2WPKH.
    Bytes p2pkh = {0x76, 0xa9, 0x14};
    p2pkh.resize(23, 0x07);
    p2pkh.insert(p2pkh.end(), {0x88, 0xac});
    Bytes p2wsh = {0x00, 0x20};
    p2wsh.resize(34, 0x07);
    for (const Bytes& from : {Bytes{}, Bytes{0x51}, p2pkh, p2wsh}) {
        auto plan = plan_payment(from, funding.coins, funding.raw_txs, destination, 10'000,
                                 std::nullopt, 2);
        EXPECT_EQ(outcome(plan), "the wallet pays from a native SegWit (P2WPKH) address");
    }
}

TEST(PlanPayment, DataOutput) {
    Funding funding;
    funding.add_coin(100'000);
    // The extra output is 8 bytes of value, 1 of script length, 2 for OP_RETURN and the push, and
    // 26 of data, which makes the 37 added to the fee at rate 1. It stands between the payment and
    // the change.
    const Bytes data(26, 0xab);
    auto plan = funding.plan(10'000, 1, data);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->fee, 141u + 37u);
    ASSERT_EQ(plan->outputs().size(), 3u);
    Bytes script = {0x6a, 0x1a};
    script.resize(2 + data.size());
    std::copy(data.begin(), data.end(), script.begin() + 2);
    EXPECT_EQ(plan->outputs()[1], (TxOut{0, script}));

    // Data that is present but empty still makes an output with an empty push; std::nullopt makes
    // none.
    auto empty = funding.plan(10'000, 1, Bytes{});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->outputs()[1], (TxOut{0, Bytes{0x6a, 0x00}}));

    // 255 bytes is the longest push whose length fits in one byte, and the longest accepted.
    EXPECT_EQ(outcome(funding.plan(10'000, 1, Bytes(256, 0))), "push too large");
    EXPECT_EQ(outcome(funding.plan(10'000, 1, Bytes(255, 0))), "ok");
}

TEST(PlanPayment, UnsignedTransaction) {
    Funding funding;
    const Utxo coin = funding.add_coin(100'000);
    auto plan = funding.plan(10'000, 2);
    ASSERT_TRUE(plan);
    const Transaction& tx = plan->unsigned_tx;
    EXPECT_EQ(tx.version, 2u);
    EXPECT_EQ(tx.locktime, 0u);
    ASSERT_EQ(tx.inputs.size(), 1u);
    EXPECT_EQ(tx.inputs[0].previous.text(), coin.txid + ":0");
    // This value signals that the transaction may be replaced by one with a higher fee (BIP 125).
    // Its top bit also keeps relative lock times off, which would otherwise apply at version 2.
    EXPECT_EQ(tx.inputs[0].sequence, 0xFFFFFFFDu);
    EXPECT_TRUE(tx.inputs[0].script.empty());
    EXPECT_TRUE(tx.inputs[0].witness.empty());
    // The spent value and script are not in the serialised bytes. The plan carries them along
    // because the digest to sign covers the value.
    EXPECT_EQ(tx.inputs[0].spent_value, 100'000u);
    EXPECT_EQ(tx.inputs[0].spent_script, wallet_script);
    EXPECT_EQ(plan->from_script, wallet_script);
    EXPECT_EQ(plan->unsigned_hex, kesto::hex_encode(serialize_tx(tx, false)));
}

// The order in which coins were taken, as indexes into the listed coins.
std::vector<std::size_t> taken_order(const Funding& funding, const Plan& plan) {
    // Matches by txid alone, so it gives right answers only when the listed coins come from
    // different transactions.
    std::vector<std::size_t> order;
    for (const TxIn& input : plan.unsigned_tx.inputs)
        for (std::size_t i = 0; i < funding.coins.size(); ++i)
            if (funding.coins[i].txid == input.previous.txid.hex()) order.push_back(i);
    return order;
}

TEST(PlanPayment, TakesCoinsByListedValueLaterListedFirst) {
    Funding funding;
    funding.add_coin(50'000);  // A
    funding.add_coin(50'000);  // B
    funding.add_coin(80'000);  // C
    // C and B make 130,000, which falls short, so A is taken too. B goes before A because of two
    // equal coins the one listed later comes first.
    auto plan = funding.plan(175'000, 1);
    ASSERT_TRUE(plan) << plan.error().message;
    EXPECT_EQ(taken_order(funding, *plan), (std::vector<std::size_t>{2, 1, 0}));

    // The listed value only orders; the funding output counts.
    Funding listed;
    // Sorted by listed value these are 60,000, then 1, then the empty text, which reads as 0. The
    // first two really hold 50,000 + 100,000, which covers the payment; counted as listed they
    // would make only 60,001.
    listed.add_listed(100'000, "1");
    listed.add_listed(50'000, " +60000\n");
    listed.add_listed(50'000, "");
    auto mislisted = listed.plan(140'000, 1);
    ASSERT_TRUE(mislisted) << mislisted.error().message;
    EXPECT_EQ(taken_order(listed, *mislisted), (std::vector<std::size_t>{1, 0}));
    EXPECT_EQ(mislisted->total_in, 150'000u);
}

TEST(PlanPayment, StopsTakingOnceCovered) {
    Funding funding;
    funding.add_coin(100'000);
    // Listed at 5, it sorts after the 100,000 coin, which covers the payment alone. It has no raw
    // transaction, so the plan would fail if this coin were looked up.
    funding.coins.push_back(Utxo{std::string(64, 'a'), 0, "5", wallet_hex, 6});  // never proven
    auto plan = funding.plan(10'000, 2);
    ASSERT_TRUE(plan) << plan.error().message;
    EXPECT_EQ(plan->unsigned_tx.inputs.size(), 1u);
}

// 1,464 inputs, a payment and a change output make 99,991 virtual bytes; 1,465 make 100,059,
// past what a node relays. The largest payment is the 1,464 coins less their fee, or fewer
// coins where the fee cap binds first (1,219 inputs make 83,270 virtual bytes).
TEST(PlanPayment, RefusesWhatOneTransactionCantHold) {
    Funding funding;
    // One coin more than a transaction can hold, 146,500,000 litoshis in all.
    for (int i = 0; i < 1'465; ++i) funding.add_coin(100'000);
    // At rate 2 the fee for 1,464 inputs is 99,991 x 2 = 199,982, which leaves 146,200,018 to
    // send. At rate 0 the fee is 99, above the minimum of 1. At rate 3, 1,219 inputs cost 83,270 x
    // 3 = 249,810, and the 190 left under the cap doesn't pay for another input at 68 x 3 = 204.
    const struct {
        const char* name;
        std::uint64_t amount;
        std::uint64_t fee_rate;
        // A refusal names the most that can be sent at that rate. It is worded the same when the
        // amount, 200,000,000, is more than the coins hold together, rather than as a lack of
        // funds.
        std::string outcome;
        std::size_t inputs;
    } cases[] = {
        {"the largest payment, 1,464 inputs", 146'400'000 - 199'982, 2, "ok", 1'464},
        {"one litoshi more needs 1,465 inputs", 146'400'000 - 199'982 + 1, 2,
         "this payment needs more coins than one transaction can hold; at most 1.46200018 LTC "
         "can be sent in one transaction now",
         0},
        {"the largest at rate 0", 146'400'000 - 99, 0, "ok", 1'464},
        {"one litoshi more at rate 0", 146'400'000 - 98, 0,
         "this payment needs more coins than one transaction can hold; at most 1.46399901 LTC "
         "can be sent in one transaction now",
         0},
        {"at rate 3 the fee cap holds the largest to 1,219 inputs", 146'400'000, 3,
         "this payment needs more coins than one transaction can hold; at most 1.2165019 LTC "
         "can be sent in one transaction now",
         0},
        {"the largest at rate 3, its fee 249,810", 121'900'000 - 249'810, 3, "ok", 1'219},
        {"more than every coin holds", 200'000'000, 2,
         "this payment needs more coins than one transaction can hold; at most 1.46200018 LTC "
         "can be sent in one transaction now",
         0},
    };
    for (const auto& c : cases) {
        const auto plan = funding.plan(c.amount, c.fee_rate);
        EXPECT_EQ(outcome(plan), c.outcome) << c.name;
        if (!plan) continue;
        EXPECT_EQ(plan->unsigned_tx.inputs.size(), c.inputs) << c.name;
        // The largest payment uses up its coins exactly, so there is no change output, even though
        // the fee was worked out for a size that includes one.
        EXPECT_EQ(plan->unsigned_tx.outputs.size(), 1u) << c.name;
    }
}

TEST(PlanPayment, PassesOverUnusableCoins) {
    Funding funding;
    funding.add_coin(100'000, 0);
    // The listed script is compared as text. The same script in upper case doesn't match, and the
    // coin is passed over without an error.
    std::string upper = wallet_hex;
    for (char& c : upper) c = static_cast<char>(std::toupper(c));
    funding.add_coin(100'000).script = upper;
    funding.add_coin(100'000).script = kesto::hex_encode(destination);
    funding.add_listed(100'000, "-5", 0);  // unusable, so its value is never read
    EXPECT_EQ(outcome(funding.plan(10'000, 2)),
              "not enough confirmed LTC: have 0, need 0.0001 including the fee");
}

TEST(PlanPayment, RefusesBadListings) {
    // The largest 64-bit value is accepted although the coin holds 100,000, since the listing
    // isn't compared with the real value. Blank text counts as 0, but a lone plus sign is no
    // number.
    const struct {
        const char* listed;
        bool good;
    } values[] = {
        {"-5", false},
        {"+", false},
        {"1.5", false},
        {"12a", false},
        {"18446744073709551616", false},
        {"18446744073709551615", true},
        {"\t+7 ", true},
        {" ", true},
    };
    for (const auto& v : values) {
        Funding funding;
        const Utxo& coin = funding.add_listed(100'000, v.listed);
        // A bad value on a usable coin fails the whole plan and names the coin, instead of leaving
        // it out as an unusable one is.
        EXPECT_EQ(outcome(funding.plan(10'000, 2)),
                  v.good ? "ok" : "bad value for " + coin.txid + ":0")
            << v.listed;
    }
}

TEST(PlanPayment, RefusesACoinListedTwice) {
    Funding funding;
    funding.add_coin(100'000);
    funding.coins.push_back(funding.coins[0]);
    EXPECT_EQ(outcome(funding.plan(10'000, 2)),
              "coin " + funding.coins[0].txid + ":0 is listed twice");

    // Another vout of the same transaction, or the txid in other letters, is another coin.
    Funding two_outputs;
    // 60,000 can't cover the payment, so the plan succeeds only if both outputs of the one
    // transaction count as separate coins.
    const std::string id =
        two_outputs.add_tx({TxOut{60'000, wallet_script}, TxOut{60'000, wallet_script}});
    two_outputs.coins = {Utxo{id, 0, "60000", wallet_hex, 6}, Utxo{id, 1, "60000", wallet_hex, 6}};
    auto plan = two_outputs.plan(100'000, 2);
    ASSERT_TRUE(plan) << plan.error().message;
    EXPECT_EQ(plan->total_in, 120'000u);

    // The repeat is found before a bad value of the repeated listing.
    Funding repeated;
    repeated.add_coin(100'000);
    repeated.coins.push_back(repeated.coins[0]);
    repeated.coins[1].value = "-1";
    EXPECT_EQ(outcome(repeated.plan(10'000, 2)),
              "coin " + repeated.coins[0].txid + ":0 is listed twice");

    // Whichever fault comes first in request order is reported, also deep in a long list.
    Funding many;
    // Two of these coins would cover the payment, yet faults at indexes 70 and 100 are reported,
    // so the whole list is checked before coins are taken.
    for (int i = 0; i < 100; ++i) many.add_coin(10'000 + i);
    const Utxo first_bad = many.coins[70];
    many.coins[70].value = "-1";
    many.coins.push_back(many.coins[40]);
    EXPECT_EQ(outcome(many.plan(10'000, 2)), "bad value for " + first_bad.txid + ":0");
    // The repeat now stands at index 60 and pushes the bad value to 71, so it becomes the first
    // fault. Coin 50 comes before the insertion and keeps its index.
    many.coins.insert(many.coins.begin() + 60, many.coins[50]);
    EXPECT_EQ(outcome(many.plan(10'000, 2)), "coin " + many.coins[50].txid + ":0 is listed twice");
    many.coins[71].value = "1";
    EXPECT_EQ(outcome(many.plan(10'000, 2)), "coin " + many.coins[50].txid + ":0 is listed twice");
    // With the value mended and the early repeat removed, the copy of coin 40 at the end is the
    // one fault left.
    many.coins.erase(many.coins.begin() + 60);
    EXPECT_EQ(outcome(many.plan(10'000, 2)), "coin " + many.coins[40].txid + ":0 is listed twice");
}

// A coin of mining is spendable from its 100th confirmation on; before that it is passed over
// like an unconfirmed one, and the refusal says when it can be spent. A transaction whose one
// input spends a real coin is no coinbase.
TEST(PlanPayment, PassesOverCoinsOfMiningUntilTheyMature) {
    // Builds the funding by hand instead of through add_tx, because these cases depend on what the
    // funding transaction itself spends.
    const auto funding_with = [](const OutPoint& spent, std::int64_t confirmations) {
        Funding funding;
        Transaction tx;
        tx.version = 2;
        TxIn input;
        input.previous = spent;
        tx.inputs.push_back(input);
        tx.outputs = {TxOut{100'000, wallet_script}};
        const Bytes raw = serialize_tx(tx, false);
        const std::string id = txid(raw).value();
        funding.raw_txs[id] = kesto::hex_encode(raw);
        funding.coins.push_back(Utxo{id, 0, "100000", wallet_hex, confirmations});
        return funding;
    };
    // The null txid together with vout 0xFFFFFFFF is what marks a coinbase input. The last two
    // cases have one half of that pair each, and are spendable after 1 confirmation.
    const OutPoint none{Txid{}, 0xFFFFFFFF};
    Txid other;
    other.bytes[0] = 1;
    const std::string refused = "not enough confirmed LTC: have 0, need 0.0001 including the fee";
    const struct {
        const char* name;
        OutPoint spent;
        std::int64_t confirmations;
        // The wait is 100 minus the confirmations: 99 leaves 1 more block, in the singular, and 1
        // leaves 99 more blocks.
        std::string outcome;
    } cases[] = {
        {"coinbase, 99 confirmations", none, 99,
         refused + "; 0.001 LTC from mining can be spent after 1 more block"},
        {"coinbase, 1 confirmation", none, 1,
         refused + "; 0.001 LTC from mining can be spent after 99 more blocks"},
        {"coinbase, 100 confirmations", none, 100, "ok"},
        {"a coin's vout 0xFFFFFFFF, 1 confirmation", OutPoint{other, 0xFFFFFFFF}, 1, "ok"},
        {"the null txid at vout 0, 1 confirmation", OutPoint{Txid{}, 0}, 1, "ok"},
    };
    for (const auto& c : cases) {
        const auto plan = funding_with(c.spent, c.confirmations).plan(10'000, 2);
        EXPECT_EQ(outcome(plan), c.outcome) << c.name;
    }
}

TEST(PlanPayment, SkipsRecentCoinsOfWitnessVersion8Funding) {
    const auto program = [](std::size_t length) {
        // The push length stays 0x20 whatever length is asked for, so with 31 bytes it no longer
        // fits the script and the coin is not held back.
        Bytes script(2 + length, 0x11);
        script[0] = 0x58;  // OP_8
        script[1] = 0x20;
        return script;
    };
    const struct {
        const char* name;
        std::int64_t confirmations;
        // Output 0 of the funding transaction, while the wallet's coin is output 1: the coin is
        // held back because of what stands beside it, not for its own script.
        Bytes first_output;
        bool taken;
    } cases[] = {
        {"3 confirmations", 3, program(32), false},
        {"5 confirmations", 5, program(32), false},
        {"6 confirmations", 6, program(32), true},
        {"31-byte program", 5, program(31), true},
        {"version 1 program", 3, Bytes{0x51, 0x20, 1, 2}, true},
    };
    for (const auto& c : cases) {
        Funding funding;
        const std::string id =
            funding.add_tx({TxOut{1, c.first_output}, TxOut{100'000, wallet_script}});
        funding.coins.push_back(Utxo{id, 1, "100000", wallet_hex, c.confirmations});
        // A smaller coin to fall back on. The plan succeeds either way, and its total of 100,000
        // or 50,000 tells which coin was used.
        funding.add_coin(50'000);
        auto plan = funding.plan(10'000, 2);
        ASSERT_TRUE(plan) << c.name << ": " << plan.error().message;
        EXPECT_EQ(plan->total_in, c.taken ? 100'000u : 50'000u) << c.name;
    }
}

TEST(PlanPayment, TotalInOverflow) {
    Funding funding;
    // One coin of 2^63 doesn't cover the amount, so the second is added, and the sum of 2^64 no
    // longer fits in 64 bits.
    funding.add_coin(std::uint64_t{1} << 63);
    funding.add_coin(std::uint64_t{1} << 63);
    EXPECT_EQ(outcome(funding.plan(u64_max - 1000, 1)), "amount too large");
}

TEST(PlanPayment, ProvesEveryTakenCoin) {
    Funding funding;
    const Utxo& coin = funding.add_coin(100'000);
    const std::string other = funding.add_tx({TxOut{100'000, destination}});
    // A copy, so that the fault made here doesn't reach the next case. The listing claims the
    // wallet's script for an output that really pays the destination.
    Funding not_yours = funding;
    not_yours.coins = {Utxo{other, 0, "100000", wallet_hex, 6}};
    EXPECT_EQ(outcome(not_yours.plan(10'000, 2)), "output " + other + ":0 is not yours");

    Funding missing = funding;
    missing.raw_txs.erase(coin.txid);
    EXPECT_EQ(outcome(missing.plan(10'000, 2)), "no transaction " + coin.txid);
}

TEST(CheckPrevouts, FailsInOrder) {
    Funding funding;
    const std::string id = funding.add_tx({TxOut{7, wallet_script}, TxOut{8, destination}});
    std::string upper = id;
    for (char& c : upper) c = static_cast<char>(std::toupper(c));
    RawTxs raw_txs = funding.raw_txs;
    // The same bytes under a key in other letters. The computed id is in lower case and is
    // compared as text, so even this matching transaction is refused as the wrong one.
    raw_txs[upper] = raw_txs[id];
    raw_txs["not-hex"] = "0g";
    // Two bytes end inside the four-byte version, so parsing stops at once.
    raw_txs["short"] = "0100";
    raw_txs[std::string(64, 'b')] = raw_txs[id];

    const struct {
        std::string txid;
        std::uint32_t vout;
        std::string error;
    } cases[] = {
        {std::string(64, 'c'), 0, "no transaction " + std::string(64, 'c')},
        {"not-hex", 0, "not hex"},
        {"short", 0, "truncated transaction"},
        {upper, 0, "the server sent the wrong transaction for " + upper},
        {std::string(64, 'b'), 0,
         "the server sent the wrong transaction for " + std::string(64, 'b')},
        {id, 2, "transaction " + id + " has no output 2"},
    };
    for (const auto& c : cases) {
        auto prevout = check_prevouts(c.txid, c.vout, raw_txs);
        EXPECT_EQ(prevout ? "ok" : prevout.error(), c.error) << c.txid;
    }
    auto prevout = check_prevouts(id, 1, raw_txs);
    ASSERT_TRUE(prevout);
    EXPECT_EQ(prevout->txid.hex(), id);
    EXPECT_EQ(prevout->value, 8u);
    EXPECT_EQ(prevout->script, destination);
}

TEST(SignPlan, SignsEveryInputVerifiably) {
    Funding funding;
    // The two largest coins make 18,000, so a payment of 24,000 takes all three and gives three
    // inputs to sign.
    funding.add_coin(10'000);
    funding.add_coin(8'000);
    funding.add_coin(7'000);
    auto plan = funding.plan(24'000, 1);
    ASSERT_TRUE(plan) << plan.error().message;
    ASSERT_EQ(plan->unsigned_tx.inputs.size(), 3u);

    // The key is checked against the plan before signing, so a wrong key gives an error and no
    // transaction the network would reject.
    EXPECT_EQ(sign_plan(key_of(9), *plan).error(), "this key does not own the plan's inputs");

    auto signed_tx = sign_plan(wallet_key, *plan);
    ASSERT_TRUE(signed_tx) << signed_tx.error();
    EXPECT_EQ(signed_tx->fee, plan->fee);
    EXPECT_EQ(signed_tx->txid, txid(kesto::hex_decode(plan->unsigned_hex).value()).value());
    const Bytes raw = kesto::hex_decode(signed_tx->hex).value();
    EXPECT_EQ(kesto::hex_encode(raw), signed_tx->hex);
    const Transaction tx = parse_transaction(raw).value().tx;

    const secp256k1_context* context = kesto::secp256k1_ctx();
    const auto public_key = wallet_key.public_key();
    secp256k1_pubkey point;
    ASSERT_EQ(secp256k1_ec_pubkey_parse(context, &point, public_key.data(), public_key.size()), 1);
    kesto::Hash160 key_hash;
    std::copy_n(wallet_key.destination().program().begin(), 20, key_hash.begin());
    for (std::size_t i = 0; i < tx.inputs.size(); ++i) {
        const auto& witness = tx.inputs[i].witness;
        ASSERT_EQ(witness.size(), 2u);
        EXPECT_EQ(witness[1], Bytes(public_key.begin(), public_key.end()));
        // 01 is SIGHASH_ALL, added after the DER signature; the parser below must not see it.
        EXPECT_EQ(witness[0].back(), 0x01);
        secp256k1_ecdsa_signature signature;
        ASSERT_EQ(secp256k1_ecdsa_signature_parse_der(context, &signature, witness[0].data(),
                                                      witness[0].size() - 1),
                  1);
        // Uses the planned transaction, as the parsed signed one lacks the spent values. The index
        // is part of the input, so a signature placed on the wrong input would not verify.
        const kesto::Hash256 digest = segwit_v0_sighash(plan->unsigned_tx, i, key_hash);
        // libsecp256k1 verifies only signatures with a low S, so this also shows that they are in
        // normalised form.
        EXPECT_EQ(secp256k1_ecdsa_verify(context, &signature, digest.data(), &point), 1) << i;
    }

    // Building in one step must end in the same bytes, which holds only if coin order and
    // signature nonces depend on nothing but the inputs given.
    auto again = build_payment(wallet_key, funding.coins, funding.raw_txs, destination, 24'000,
                               std::nullopt, 1);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->hex, signed_tx->hex);
}

TEST(CheckSignedMatches, ComparesOutputsOnly) {
    Funding funding;
    funding.add_coin(100'000);
    const Plan plan = funding.plan(10'000, 2).value();
    const Bytes signed_tx = kesto::hex_decode(sign_plan(wallet_key, plan).value().hex).value();

    // The check passes despite another outpoint and version, so success says nothing about which
    // coins are spent, only that the outputs agree.
    Transaction other_inputs = plan.unsigned_tx;
    other_inputs.inputs[0].previous.vout = 5;
    other_inputs.version = 1;
    EXPECT_TRUE(check_signed_matches(signed_tx, kesto::hex_encode(encode_tx(other_inputs))));

    Transaction other_value = plan.unsigned_tx;
    // Output 1 is the change; a single litoshi of difference is enough to refuse.
    other_value.outputs[1].value += 1;
    EXPECT_EQ(check_signed_matches(signed_tx, kesto::hex_encode(encode_tx(other_value))).error(),
              "the signed transaction differs from the one reviewed; nothing was sent");
    // Either side may be unreadable, the reviewed hex or the signed bytes, and the parse error is
    // passed on instead of the sentence about a difference.
    EXPECT_EQ(check_signed_matches(signed_tx, "zz").error(), "not hex");
    EXPECT_EQ(check_signed_matches(Bytes{1, 2}, plan.unsigned_hex).error(),
              "truncated transaction");
}

}  // namespace
}  // namespace dwc
