/*
 * Checks the virtual-size estimate and the planning of a sweep, from the coins named by the caller
 * to the unsigned transaction or the exact error text. Tests fund made-up transactions first,
 * because the returned txid is what a coin refers to, together with an output number and an index
 * into the key list. The raw funding transactions then go to plan_sweep with the keys, a
 * destination script and a fee rate. Sizes pinned in the estimate's table come back as fees in the
 * later tests, so a change to the size model shifts their boundary amounts too.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "common/encoding/hex.h"
#include "sweep/sweep.h"
#include "sweep_fixture.h"

namespace dwc::sweep {
namespace {

using test::Funding;
using test::script_of;
using test::sweep_key;

using test::native;
using test::nested;
using test::p2pkh;
using test::taproot;

// The parentheses matter: they select the vector's count-and-value constructor, giving count equal
// inputs.
std::vector<SizedInput> repeat(SizedInput input, std::size_t count) {
    return std::vector<SizedInput>(count, input);
}

// The size is (4 * base + witness) / 4, rounded up. One p2wpkh input has base 82 and witness 111:
// 328 + 111 = 439, and 439 / 4 = 109.75 gives 110. Taproot's witness is 68, so 328 + 68 = 396
// gives exactly 99. From 252 to 253 inputs the count field grows from one byte to three, which
// adds two base bytes on top of the extra input: 69,243 / 4 gives 17,311. An output script of 253
// bytes lengthens its own length field in the same way.
TEST(EstimateVsize, SizeTable) {
    const struct {
        const char* name;
        // Each input is a script kind and whether its key is compressed; an uncompressed public
        // key makes a p2pkh input 32 bytes longer, hence 222 against 190.
        std::vector<SizedInput> inputs;
        std::size_t script_length;
        std::uint64_t vsize;
    } cases[] = {
        {"compressed p2pkh, no witness section", {{p2pkh, true}}, 22, 190},
        {"uncompressed p2pkh", {{p2pkh, false}}, 22, 222},
        {"p2wpkh: base 82, witness 111", {{native, true}}, 22, 110},
        {"p2shP2wpkh", {{nested, true}}, 22, 133},
        {"p2tr", {{taproot, true}}, 22, 99},
        {"p2pkh counts 1 witness byte beside p2wpkh", {{p2pkh, true}, {native, true}}, 22, 259},
        {"p2tr to a 23-byte script", {{taproot, true}}, 23, 100},
        {"p2tr to a 12-byte script", {{taproot, true}}, 12, 89},
        {"252 p2wpkh: one-byte input count", repeat({native, true}, 252), 22, 17241},
        {"253 p2wpkh: three-byte input count", repeat({native, true}, 253), 22, 17311},
        {"253 compressed p2pkh", repeat({p2pkh, true}, 253), 22, 37740},
        {"253-byte script: three-byte length", {{native, true}}, 253, 110 - 22 + 253 + 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(estimate_vsize(c.inputs, c.script_length), c.vsize) << c.name;
}

// 22 bytes is the length of a p2wpkh script, so one native coin swept here has the table's 110
// virtual bytes.
const Bytes p2wpkh_destination = Bytes(22, 0x00);

// One coin of a kind of key 0x11..01, swept at a fee rate to a script.
struct OneCoin {
    // Members are initialised in the order they are declared, and txid's initialiser uses both
    // funding and keys, so txid must stay last.
    Funding funding;
    std::vector<SweepKey> keys{sweep_key(0x11, 0x01)};
    std::string txid;

    OneCoin(AddressKind kind, std::uint64_t value)
        : txid(funding.fund(script_of(keys[0], kind), value)) {}
    kesto::Result<SweepPlan> plan(std::uint64_t fee_rate,
                                  const Bytes& destination = p2wpkh_destination) {
        // The coin is output 0 of the funding transaction and names key 0, the sole entry of keys.
        const std::vector<SweepInput> coins = {{txid, 0, 0}};
        return plan_sweep(coins, keys, funding.raw_txs, destination, fee_rate);
    }
};

// Pairs of amounts on either side of each limit, which also fix the order of the checks: too
// little left, then the fee cap, then the half rule. At 2 per byte a native coin costs 220, so
// 5,680 leaves the smallest accepted output, 5,460, and 5,679 does not. At 2,809 the 89-byte
// taproot sweep costs 250,001, one over the cap; 255,461 still leaves 5,460 and so meets the cap,
// while 255,460 fails as too little. 500,002 is exactly twice that fee, so there the cap alone can
// refuse it.
TEST(PlanSweep, FeeRefusalBoundaries) {
    const struct {
        AddressKind kind;
        std::uint64_t value;
        std::uint64_t fee_rate;
        std::size_t script_length;
        const char* failure;  // nullptr: planned, with the output total in - fee
    } cases[] = {
        {native, 5'680, 2, 22, nullptr},
        {native, 5'679, 2, 22,
         "the coins found, 0.00005679 LTC, are too little to sweep: the fee would be 0.0000022 "
         "LTC"},
        {native, 5'460, 0, 22, nullptr},
        {native, 5'459, 0, 22,
         "the coins found, 0.00005459 LTC, are too little to sweep: the fee would be 0 LTC"},
        {taproot, 500'000, 2'500, 23, nullptr},  // fee exactly 250,000
        {taproot, 500'002, 2'809, 12, "the fee would be 0.00250001 LTC; refusing to sign"},
        {taproot, 255'461, 2'809, 12, "the fee would be 0.00250001 LTC; refusing to sign"},
        {taproot, 255'460, 2'809, 12,
         "the coins found, 0.0025546 LTC, are too little to sweep: the fee would be 0.00250001 "
         "LTC"},
        {taproot, 19'999, 100, 23,
         "the fee would be 0.0001 LTC, more than half of the 0.00019999 LTC swept; refusing to "
         "sign"},
        {taproot, 20'000, 100, 23, nullptr},  // fee exactly half
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " at " + std::to_string(c.fee_rate));
        OneCoin coin(c.kind, c.value);
        // The destination's length is part of the case: 23 bytes make a taproot sweep 100 virtual
        // bytes and 12 make it 89, which is what lets the fees land on 250,000 and 250,001.
        const auto plan = coin.plan(c.fee_rate, Bytes(c.script_length, 0x51));
        // A refused case ends here, since a failed result holds no plan for the checks below.
        if (c.failure != nullptr) {
            ASSERT_FALSE(plan);
            EXPECT_EQ(plan.error(), c.failure);
            continue;
        }
        ASSERT_TRUE(plan) << plan.error();
        EXPECT_EQ(plan->fee, plan->vsize * c.fee_rate);
        EXPECT_EQ(plan->total_in, c.value);
        ASSERT_EQ(plan->transaction.outputs.size(), 1U);
        EXPECT_EQ(plan->transaction.outputs[0].value, c.value - plan->fee);
        EXPECT_EQ(plan->transaction.outputs[0].script, Bytes(c.script_length, 0x51));
    }
}

// States the boundary outputs as plain numbers, where the table above derives them from the plan's
// own fee: 5,680 - 220, 5,460 - 0 and 20,000 - 10,000.
TEST(PlanSweep, SmallestOutputsAtTheBoundaries) {
    EXPECT_EQ(OneCoin(native, 5'680).plan(2)->transaction.outputs[0].value, 5'460U);
    EXPECT_EQ(OneCoin(native, 5'460).plan(0)->transaction.outputs[0].value, 5'460U);
    EXPECT_EQ(OneCoin(taproot, 20'000).plan(100, Bytes(23, 0x51))->transaction.outputs[0].value,
              10'000U);
}

// Coins are checked one after another and the first failing coin decides the message. For a single
// coin, being a repeat comes before a bad key index, as {a, 0, 0}, {a, 0, 9} shows. An unknown
// txid in the second place is therefore reported before a repeat in the third.
TEST(PlanSweep, ErrorOrder) {
    Funding funding;
    const auto key = sweep_key(0x11, 0x01);
    const auto other = sweep_key(0x22, 0x02);
    // Output 0 belongs to key 0 and output 1 to key 1, so {a, 1, 0} names an existing output with
    // the wrong key.
    const std::string a = funding.fund(
        {TxOut{100'000, script_of(key, native)}, TxOut{100'000, script_of(other, native)}});
    std::string upper_a = a;
    // toupper is undefined for negative values other than EOF, hence the cast to unsigned char.
    // Digits stay as they are, so the two spellings differ just in the letters a to f.
    for (char& c : upper_a) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::vector<SweepKey> keys = {key, other};

    const struct {
        const char* name;
        std::vector<SweepInput> coins;
        std::vector<SweepKey> keys;
        std::string failure;
    } cases[] = {
        {"empty coin list, whatever else", {}, {}, "there is nothing to sweep"},
        {"empty key list", {{a, 0, 0}}, {}, "coin " + a + ":0 names key 0, which there isn't"},
        {"key index past the list",
         {{a, 0, 2}},
         keys,
         "coin " + a + ":0 names key 2, which there isn't"},
        {"repeat reported before its key index",
         {{a, 0, 0}, {a, 0, 9}},
         keys,
         "coin " + a + ":0 is listed twice"},
        {"repeat reported before later coins",
         {{a, 1, 1}, {a, 1, 1}, {"ff", 3, 5}},
         keys,
         "coin " + a + ":1 is listed twice"},
        {"coins in request order", {{a, 1, 1}, {"ff", 3, 0}, {a, 1, 1}}, keys, "no transaction ff"},
        {"same vout of a txid in other case is no repeat",
         {{a, 0, 0}, {upper_a, 0, 0}},
         keys,
         "no transaction " + upper_a},
        {"coin of another key",
         {{a, 0, 0}, {a, 1, 0}},
         keys,
         "output " + a + ":1 is not paid to key 0"},
        {"no such output", {{a, 2, 0}}, keys, "transaction " + a + " has no output 2"},
    };
    for (const auto& c : cases) {
        const auto plan = plan_sweep(c.coins, c.keys, funding.raw_txs, p2wpkh_destination, 2);
        ASSERT_FALSE(plan) << c.name;
        EXPECT_EQ(plan.error(), c.failure) << c.name;
    }
    // Two outputs of one transaction are different coins: a repeat needs the same txid and the
    // same output number.
    const std::vector<SweepInput> ok = {{a, 0, 0}, {a, 1, 1}};
    EXPECT_TRUE(plan_sweep(ok, keys, funding.raw_txs, p2wpkh_destination, 2));
}

TEST(PlanSweep, AmountTooLarge) {
    Funding funding;
    const std::vector<SweepKey> keys = {sweep_key(0x11, 0x01)};
    const Bytes script = script_of(keys[0], native);
    // Two coins of 2^63 add up to 2^64, which would wrap to 0 in 64 bits, so the sum itself has to
    // be refused.
    const std::uint64_t half = std::uint64_t{1} << 63;
    const std::string big = funding.fund({TxOut{half, script}, TxOut{half, script}});
    const std::vector<SweepInput> both = {{big, 0, 0}, {big, 1, 0}};
    EXPECT_EQ(plan_sweep(both, keys, funding.raw_txs, p2wpkh_destination, 0).error(),
              "amount too large");
    // Here the total fits, but 110 virtual bytes times the largest fee rate does not.
    const std::vector<SweepInput> one = {{big, 0, 0}};
    EXPECT_EQ(plan_sweep(one, keys, funding.raw_txs, p2wpkh_destination,
                         std::numeric_limits<std::uint64_t>::max())
                  .error(),
              "amount too large");
    // The product fits; the smallest-sweep sum does not, and counts as the largest value.
    const auto near = plan_sweep(one, keys, funding.raw_txs, p2wpkh_destination,
                                 std::numeric_limits<std::uint64_t>::max() / 110);
    // The largest value divided by 110 and multiplied back is 15 below the maximum, so adding the
    // smallest output of 5,460 overflows. Had that sum wrapped, it would have come out small and
    // the coin would have looked large enough.
    ASSERT_FALSE(near);
    // rfind with position 0 tests for a prefix, so the amounts in the message are left open.
    EXPECT_EQ(near.error().rfind("the coins found, ", 0), 0U) << near.error();
}

// Both keys are made from the same bytes and differ in the compressed flag alone. The uncompressed
// one must match neither the native script nor the short p2pkh script, since those commit to the
// compressed public key.
TEST(PlanSweep, UncompressedKeyOwnsOnlyItsLongP2pkhScript) {
    Funding funding;
    const auto compressed = sweep_key(0x33, 0x03, true);
    const auto uncompressed = sweep_key(0x33, 0x03, false);
    const std::string a = funding.fund({TxOut{50'000, script_of(compressed, native)},
                                        TxOut{50'000, script_of(uncompressed, p2pkh)},
                                        TxOut{50'000, script_of(compressed, p2pkh)}});
    const std::vector<SweepKey> keys = {uncompressed};
    const std::vector<SweepInput> native_coin = {{a, 0, 0}};
    EXPECT_EQ(plan_sweep(native_coin, keys, funding.raw_txs, p2wpkh_destination, 1).error(),
              "output " + a + ":0 is not paid to key 0");
    const std::vector<SweepInput> short_p2pkh = {{a, 2, 0}};
    EXPECT_EQ(plan_sweep(short_p2pkh, keys, funding.raw_txs, p2wpkh_destination, 1).error(),
              "output " + a + ":2 is not paid to key 0");
    const std::vector<SweepInput> long_p2pkh = {{a, 1, 0}};
    const auto plan = plan_sweep(long_p2pkh, keys, funding.raw_txs, p2wpkh_destination, 1);
    ASSERT_TRUE(plan) << plan.error();
    EXPECT_EQ(plan->input_keys, (std::vector<InputKey>{{0, p2pkh}}));
    // The uncompressed size from the table; 190 would mean that the key's form was lost on the way
    // to the estimate.
    EXPECT_EQ(plan->vsize, 222U);
}

// The coins are listed in another order than they were funded, and the keys are not used in list
// order either, so a plan that sorted its inputs or mixed up indices would fail.
TEST(PlanSweep, PlanOfMixedKindsAndKeys) {
    Funding funding;
    const std::vector<SweepKey> keys = {sweep_key(0x11, 0x01), sweep_key(0x22, 0x02, false),
                                        sweep_key(0x33, 0x03)};
    const std::string a = funding.fund({TxOut{10'000, script_of(keys[0], taproot)},
                                        TxOut{20'000, script_of(keys[2], nested)},
                                        TxOut{30'000, script_of(keys[1], p2pkh)}});
    const std::string b = funding.fund(script_of(keys[0], native), 40'000);
    const std::vector<SweepInput> coins = {{b, 0, 0}, {a, 2, 1}, {a, 0, 0}, {a, 1, 2}};
    const auto plan = plan_sweep(coins, keys, funding.raw_txs, p2wpkh_destination, 3);
    ASSERT_TRUE(plan) << plan.error();

    EXPECT_EQ(plan->input_keys,
              (std::vector<InputKey>{{0, native}, {1, p2pkh}, {0, taproot}, {2, nested}}));
    EXPECT_EQ(plan->total_in, 100'000U);
    const std::vector<SizedInput> sized = {
        {native, true}, {p2pkh, false}, {taproot, true}, {nested, true}};
    // The four inputs and the output have base 368 and witness 287: 1,759 / 4 gives 440. The fee
    // at 3 is 1,320, leaving 98,680 for the output.
    EXPECT_EQ(plan->vsize, estimate_vsize(sized, 22));
    EXPECT_EQ(plan->fee, plan->vsize * 3);

    const Transaction& tx = plan->transaction;
    EXPECT_EQ(tx.version, 2U);
    EXPECT_EQ(tx.locktime, 0U);
    ASSERT_EQ(tx.inputs.size(), 4U);
    const auto inputs = plan->inputs();
    ASSERT_EQ(inputs.size(), 4U);
    // The coins' values in request order: b:0, a:2, a:0, a:1.
    const std::uint64_t values[] = {40'000, 30'000, 10'000, 20'000};
    for (std::size_t i = 0; i < 4; ++i) {
        // A sequence below 0xFFFFFFFE signals that the transaction may be replaced by one paying a
        // higher fee (BIP 122 numbering aside, the opt-in rule of BIP 125).
        EXPECT_EQ(tx.inputs[i].sequence, 0xFFFFFFFDU);
        EXPECT_TRUE(tx.inputs[i].script.empty());
        EXPECT_TRUE(tx.inputs[i].witness.empty());
        EXPECT_EQ(inputs[i].txid, coins[i].txid);
        EXPECT_EQ(inputs[i].vout, coins[i].vout);
        EXPECT_EQ(inputs[i].key_index, coins[i].key_index);
        EXPECT_EQ(inputs[i].kind, plan->input_keys[i].kind);
        EXPECT_EQ(inputs[i].value, values[i]);
        EXPECT_EQ(inputs[i].spent_script, script_of(keys[coins[i].key_index], inputs[i].kind));
    }
    ASSERT_EQ(plan->outputs().size(), 1U);
    EXPECT_EQ(plan->outputs()[0], (TxOut{100'000 - plan->fee, p2wpkh_destination}));
    EXPECT_EQ(plan->unsigned_hex, kesto::hex_encode(serialize_tx(tx, false)));

    // The plan is a function of its arguments alone.
    EXPECT_EQ(plan_sweep(coins, keys, funding.raw_txs, p2wpkh_destination, 3)->unsigned_hex,
              plan->unsigned_hex);
}

// 1,464 native SegWit coins make 99,962 virtual bytes; 1,465 make 100,030, past what a node
// relays.
TEST(PlanSweep, RefusesWhatOneTransactionCantHold) {
    // Each further native coin adds 41 base and 109 witness bytes, 273 weight units or 68.25
    // virtual bytes. At a fee rate of 1 the fee stays under both the cap and half of the total, so
    // size is the one limit in play.
    Funding funding;
    const std::vector<SweepKey> keys = {sweep_key(0x44, 0x04)};
    const std::string id =
        funding.fund(std::vector<TxOut>(1'465, TxOut{10'000, script_of(keys[0], native)}));
    std::vector<SweepInput> coins;
    for (std::uint32_t vout = 0; vout < 1'464; ++vout) coins.push_back({id, vout, 0});
    const auto fits = plan_sweep(coins, keys, funding.raw_txs, p2wpkh_destination, 1);
    ASSERT_TRUE(fits) << fits.error();
    EXPECT_EQ(fits->vsize, 99'962U);

    // Output numbers start at 0, so 1,464 is the last of the 1,465 funded outputs.
    coins.push_back({id, 1'464, 0});
    const auto too_large = plan_sweep(coins, keys, funding.raw_txs, p2wpkh_destination, 1);
    ASSERT_FALSE(too_large);
    EXPECT_EQ(too_large.error(),
              "a sweep of 1,465 coins needs 100,030 virtual bytes, more than the 100,000 one "
              "transaction can hold");
}

// Carries the 253-input boundary from the estimate to the serialized bytes. The first 8 hex digits
// are the four-byte version; the count follows as the marker fd and then 253 in two little-endian
// bytes, fd 00.
TEST(PlanSweep, TwoHundredFiftyThreeCoinsOfOneFundingTransaction) {
    Funding funding;
    const std::vector<SweepKey> keys = {sweep_key(0x44, 0x04)};
    const std::string id =
        funding.fund(std::vector<TxOut>(253, TxOut{10'000, script_of(keys[0], native)}));
    std::vector<SweepInput> coins;
    for (std::uint32_t vout = 0; vout < 253; ++vout) coins.push_back({id, vout, 0});
    const auto plan = plan_sweep(coins, keys, funding.raw_txs, p2wpkh_destination, 1);
    ASSERT_TRUE(plan) << plan.error();
    EXPECT_EQ(plan->vsize, 17311U);
    EXPECT_EQ(plan->fee, 17311U);
    // The three-byte input count is on the wire too.
    EXPECT_EQ(plan->unsigned_hex.substr(8, 6), "fdfd00");
}

}  // namespace
}  // namespace dwc::sweep
