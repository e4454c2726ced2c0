/*
 * Signs planned sweeps of made-up coins and checks the signatures against digests recomputed from
 * the plan, so the signer is not its own judge. Sweep's constructor funds and plans the coins; a
 * test then calls sign_sweep, parse_signed turns the hex back into a transaction, and
 * expect_signed_inputs walks its inputs. The plan links these steps: input_keys gives an input's
 * key index and kind, and its transaction supplies outputs and spent scripts. The last tests cover
 * repeatability and refusals when keys and plan do not fit together.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/crypto/hash.h"
#include "common/encoding/hex.h"
#include "lib/sighash.h"
#include "sweep/sweep.h"
#include "sweep/taproot.h"
#include "sweep_fixture.h"

namespace dwc::sweep {
namespace {

using test::ecdsa_verifies;
using test::Funding;
using test::schnorr_verifies;
using test::script_of;
using test::sweep_key;

using test::native;
using test::nested;
using test::p2pkh;
using test::taproot;

// A version 0 witness program: opcode 0x00, then a push of 0x14 = 20 bytes, 22 bytes in all.
const Bytes destination = {0x00, 0x14, 1,  2,  3,  4,  5,  6,  7,  8,  9,
                           10,   11,   12, 13, 14, 15, 16, 17, 18, 19, 20};

// One coin to be made: key is an index into the sweep's keys and must be in range, as the
// constructor uses it unchecked.
struct Coin {
    std::size_t key;
    AddressKind kind;
    std::uint64_t value;
};

// Funds each coin in its own output of one transaction and plans the sweep of them all.
struct Sweep {
    Funding funding;
    std::vector<SweepKey> keys;
    std::vector<SweepInput> coins;
    SweepPlan plan;

    // The coins handed to plan_sweep carry a txid, an output index and a key index but no kind, so
    // the planner has to find the kind from the funding script.
    Sweep(std::vector<SweepKey> sweep_keys, const std::vector<Coin>& wanted)
        : keys(std::move(sweep_keys)) {
        std::vector<TxOut> outputs;
        for (const Coin& coin : wanted)
            outputs.push_back({coin.value, script_of(keys[coin.key], coin.kind)});
        const std::string id = funding.fund(outputs);
        for (std::uint32_t vout = 0; vout < wanted.size(); ++vout)
            coins.push_back({id, vout, wanted[vout].key});
        auto planned = plan_sweep(coins, keys, funding.raw_txs, destination, 2);
        // A constructor cannot use the fatal ASSERT forms, so a failed plan is recorded here and
        // plan stays default-constructed.
        EXPECT_TRUE(planned) << planned.error();
        if (planned) plan = std::move(*planned);
    }
};

// Checks every input of a signed sweep against its plan: the scripts and witnesses its kind
// needs, and a signature that verifies against a digest recomputed from the plan.
void expect_signed_inputs(const Sweep& sweep, const Transaction& signed_tx) {
    // Digests come from the plan's transaction, not the signed one, so a signature made over
    // anything but what was planned does not verify.
    const Transaction& unsigned_tx = sweep.plan.transaction;
    ASSERT_EQ(signed_tx.inputs.size(), unsigned_tx.inputs.size());
    for (std::size_t i = 0; i < signed_tx.inputs.size(); ++i) {
        SCOPED_TRACE("input " + std::to_string(i));
        const TxIn& input = signed_tx.inputs[i];
        const auto [key_index, kind] = sweep.plan.input_keys[i];
        const SweepKey& key = sweep.keys[key_index];
        const Bytes public_key = key.public_key();
        const auto key_hash = kesto::hash160(public_key);
        EXPECT_EQ(input.previous, unsigned_tx.inputs[i].previous);
        EXPECT_EQ(input.sequence, 0xFFFFFFFDU);
        switch (kind) {
            case p2pkh: {
                ASSERT_TRUE(input.witness.empty());
                // push(signature) push(public key in the key's own form)
                const Bytes& script = input.script;
                ASSERT_GT(script.size(), 1U);
                // Pushes of 1 to 75 bytes have their length as the opcode. A signature with its
                // type byte and a key of 33 or 65 bytes both fit: a 71-byte signature and a
                // compressed key make 1 + 71 + 1 + 33 = 106 bytes.
                const std::size_t signature_length = script[0];
                ASSERT_EQ(script.size(), 1 + signature_length + 1 + public_key.size());
                EXPECT_EQ(script[1 + signature_length], public_key.size());
                EXPECT_EQ(Bytes(script.begin() + 2 + static_cast<std::ptrdiff_t>(signature_length),
                                script.end()),
                          public_key);
                const ByteView signature(script.data() + 1, signature_length);
                EXPECT_TRUE(ecdsa_verifies(signature, public_key, legacy_sighash(unsigned_tx, i)));
                break;
            }
            case nested:
            case native: {
                if (kind == nested) {
                    // One push of 0x16 = 22 bytes: the redeem script, made of 0x00 0x14 and the
                    // key hash.
                    Bytes redeem = {0x16, 0x00, 0x14};
                    redeem.insert(redeem.end(), key_hash.begin(), key_hash.end());
                    EXPECT_EQ(input.script, redeem);
                } else {
                    EXPECT_TRUE(input.script.empty());
                }
                ASSERT_EQ(input.witness.size(), 2U);
                EXPECT_EQ(input.witness[1], public_key);
                // Nested and native coins share this digest: it commits to the key hash, whether
                // or not the program was wrapped in a script hash.
                EXPECT_TRUE(ecdsa_verifies(input.witness[0], public_key,
                                           segwit_v0_sighash(unsigned_tx, i, key_hash)));
                break;
            }
            case taproot: {
                EXPECT_TRUE(input.script.empty());
                // A single item means a key-path spend. schnorr_verifies takes exactly 64 bytes,
                // so a signature with a hash-type byte appended fails.
                ASSERT_EQ(input.witness.size(), 1U);
                const Bytes& spent = unsigned_tx.inputs[i].spent_script;
                ASSERT_EQ(spent.size(), 34U);
                // Skips the version opcode and the push length. The signature has to fit the key
                // the coin is locked to, which is the tweaked one and not the internal key.
                const ByteView output_key(spent.data() + 2, 32);
                EXPECT_TRUE(schnorr_verifies(input.witness[0], output_key,
                                             taproot_sighash(unsigned_tx, i)));
                break;
            }
        }
    }
}

Transaction parse_signed(const SignedTx& signed_tx) {
    const auto bytes = kesto::hex_decode(signed_tx.hex).value();
    auto parsed = parse_transaction(bytes);
    EXPECT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(txid_of_plain(parsed->plain).hex(), signed_tx.txid);
    return parsed->tx;
}

// Keys repeat and come out of order among the ten inputs, so a signer that paired inputs with keys
// by position would fail. Key 1 is uncompressed and therefore has p2pkh coins alone.
TEST(SignSweep, MixedKindsAndKeysInWitnessForm) {
    Sweep sweep({sweep_key(0x11, 0x01), sweep_key(0x22, 0x02, false), sweep_key(0x33, 0x03),
                 sweep_key(0x44, 0x04)},
                {{0, p2pkh, 10'000},
                 {0, nested, 20'000},
                 {1, p2pkh, 30'000},
                 {2, native, 40'000},
                 {0, taproot, 50'000},
                 {2, taproot, 60'000},
                 {3, native, 70'000},
                 {0, native, 80'000},
                 {3, taproot, 90'000},
                 {1, p2pkh, 100'000}});
    const auto signed_tx = sign_sweep(sweep.keys, sweep.plan);
    ASSERT_TRUE(signed_tx) << signed_tx.error();
    EXPECT_EQ(signed_tx->fee, sweep.plan.fee);
    // Marker and flag after the version.
    EXPECT_EQ(signed_tx->hex.substr(8, 4), "0001");
    const Transaction tx = parse_signed(*signed_tx);
    expect_signed_inputs(sweep, tx);
    EXPECT_EQ(tx.outputs, sweep.plan.transaction.outputs);
    // The estimate is an upper bound of the real virtual size.
    const auto bytes = kesto::hex_decode(signed_tx->hex).value();
    // Plain bytes weigh 4 and witness bytes 1, which is 3 * plain + total; adding 3 before
    // dividing rounds up. With plain 100 and total 201 that is 504 / 4 = 126.
    const std::uint64_t plain = serialize_tx(tx, false).size();
    EXPECT_LE((3 * plain + bytes.size() + 3) / 4, sweep.plan.vsize);
}

TEST(SignSweep, AllP2pkhGoesOutPlain) {
    Sweep sweep({sweep_key(0x11, 0x01), sweep_key(0x22, 0x02, false)},
                {{0, p2pkh, 10'000}, {1, p2pkh, 20'000}, {0, p2pkh, 30'000}});
    const auto signed_tx = sign_sweep(sweep.keys, sweep.plan);
    ASSERT_TRUE(signed_tx) << signed_tx.error();
    // The version fills hex digits 0 to 7. Without a witness no marker follows, so the next byte
    // is already the count.
    EXPECT_EQ(signed_tx->hex.substr(8, 2), "03") << "input count right after the version";
    expect_signed_inputs(sweep, parse_signed(*signed_tx));

    // One coin of another kind turns the whole transaction to the witness form, with one
    // empty witness (the byte 0x00) per p2pkh input.
    Sweep mixed({sweep_key(0x11, 0x01)}, {{0, p2pkh, 10'000}, {0, native, 20'000}});
    const auto mixed_tx = sign_sweep(mixed.keys, mixed.plan);
    ASSERT_TRUE(mixed_tx) << mixed_tx.error();
    EXPECT_EQ(mixed_tx->hex.substr(8, 4), "0001");
    const Transaction tx = parse_signed(*mixed_tx);
    expect_signed_inputs(mixed, tx);
    // Counted from the end: 8 digits of lock time, the second witness (item count, length,
    // signature, length, 33-byte key) and 2 digits for the empty one. A 71-byte signature gives 8
    // + 2 * 107 + 2 = 224 digits.
    const std::string tail = mixed_tx->hex.substr(
        mixed_tx->hex.size() - 8 - 2 * (1 + 1 + tx.inputs[1].witness[0].size() + 1 + 33) - 2);
    EXPECT_EQ(tail.substr(0, 4), "0002")
        << "the p2pkh input's empty witness, then the p2wpkh input's two items";
}

// Signing needs the secret negated where Y is odd, both before the tweak and after it, so a slip
// in either shows up for some parities only. The loop measures both parities with libsecp256k1
// itself.
TEST(SignSweep, TaprootKeysOfEitherParityBeforeAndAfterTheTweak) {
    std::vector<SweepKey> keys;
    std::vector<Coin> coins;
    std::set<std::pair<bool, bool>> parities;
    for (std::uint8_t last = 1; last <= 24; ++last) {
        keys.push_back(sweep_key(0x5c, last));
        coins.push_back({keys.size() - 1, taproot, 10'000});
        // An x-only key is the even-Y point; compare with the compressed key's prefix.
        const Bytes compressed = keys.back().public_key();
        const auto output = taproot_output_key(internal_key(keys.back().key.secret())).value();
        const auto tweaked = TweakedKey::make(keys.back().key.secret()).value();
        EXPECT_EQ(tweaked.output_key(), output);
        secp256k1_xonly_pubkey even;
        ASSERT_EQ(secp256k1_xonly_pubkey_parse(kesto::secp256k1_ctx(), &even,
                                               internal_key(keys.back().key.secret()).data()),
                  1);
        secp256k1_pubkey sum;
        // The tweak goes onto the even-Y point. The sum is a full point, whose parity is lost in
        // x-only form and is therefore taken at the conversion below.
        ASSERT_EQ(secp256k1_xonly_pubkey_tweak_add(
                      kesto::secp256k1_ctx(), &sum, &even,
                      taproot_tweak(internal_key(keys.back().key.secret()))->data()),
                  1);
        secp256k1_xonly_pubkey sum_x;
        int odd_after = 0;
        ASSERT_EQ(
            secp256k1_xonly_pubkey_from_pubkey(kesto::secp256k1_ctx(), &sum_x, &odd_after, &sum),
            1);
        parities.insert({compressed[0] == 0x03, odd_after == 1});
    }
    EXPECT_EQ(parities.size(), 4U) << "all four parity combinations are covered";
    Sweep sweep(keys, coins);
    const auto signed_tx = sign_sweep(sweep.keys, sweep.plan);
    ASSERT_TRUE(signed_tx) << signed_tx.error();
    expect_signed_inputs(sweep, parse_signed(*signed_tx));
}

TEST(SignSweep, DeterministicAndIndependentOfSigningHistory) {
    Sweep sweep(
        {sweep_key(0x11, 0x01), sweep_key(0x22, 0x02, false)},
        {{0, taproot, 10'000}, {1, p2pkh, 20'000}, {0, nested, 30'000}, {0, native, 40'000}});
    const auto first = sign_sweep(sweep.keys, sweep.plan);
    const auto second = sign_sweep(sweep.keys, sweep.plan);
    ASSERT_TRUE(first && second);
    // Comparing the hex covers the witnesses too; a random nonce in a witness would leave the txid
    // unchanged.
    EXPECT_EQ(first->hex, second->hex);
    EXPECT_EQ(first->txid, second->txid);
}

TEST(SignSweep, RefusesKeysThatDoNotMatchThePlan) {
    Sweep sweep({sweep_key(0x11, 0x01), sweep_key(0x22, 0x02)},
                {{0, native, 10'000}, {1, taproot, 20'000}});
    const std::string id = sweep.coins[0].txid;
    ASSERT_EQ(id, sweep.plan.transaction.inputs[0].previous.txid.hex());

    const std::vector<SweepKey> swapped = {sweep.keys[1], sweep.keys[0]};
    EXPECT_EQ(sign_sweep(swapped, sweep.plan).error(), "key 0 does not own coin " + id + ":0");
    const std::vector<SweepKey> shorter = {sweep.keys[0]};
    EXPECT_EQ(sign_sweep(shorter, sweep.plan).error(), "the sweep needs key 1");
    // The same secret in its 65-byte public form hashes differently, so it does not own the
    // witness coin.
    const std::vector<SweepKey> uncompressed = {sweep_key(0x11, 0x01, false), sweep.keys[1]};
    EXPECT_EQ(sign_sweep(uncompressed, sweep.plan).error(), "key 0 does not own coin " + id + ":0");

    // A reviewed form whose output differs is never handed out signed.
    SweepPlan altered = sweep.plan;
    // One unit less is enough to make another hex. The transaction is then put back, so signing
    // itself works and the mismatch is between the result and unsigned_hex.
    altered.transaction.outputs[0].value -= 1;
    altered.unsigned_hex = kesto::hex_encode(serialize_tx(altered.transaction, false));
    altered.transaction = sweep.plan.transaction;
    EXPECT_EQ(sign_sweep(sweep.keys, altered).error(),
              "the signed transaction differs from the one reviewed; nothing was sent");
}

}  // namespace
}  // namespace dwc::sweep
