/*
 * These tests compare the digests that inputs sign with published vectors for legacy, segwit v0
 * and taproot spending, and check the ECDSA signatures made over them. A transaction is parsed
 * from hex, given the values or scripts of the outputs it spends, and then hashed through a
 * SighashContext or the free functions, which must agree. Intermediate hashes and preimages are
 * compared as well as final digests, so a failure shows at which stage the bytes diverge.
 * Signatures are checked with libsecp256k1 directly.
 */
#include "lib/sighash.h"

#include <gtest/gtest.h>

#include <secp256k1.h>

#include <string>

#include "common/crypto/secp256k1_context.h"
#include "common/encoding/hex.h"
#include "lib/signing.h"
#include "test_data.h"

namespace dwc {
namespace {

Bytes from_hex(const std::string& text) {
    return kesto::hex_decode(text).value();
}

// A wrong length fails the test but does not stop it, so the copy is bounded by the shorter size
// and the rest stays zero.
template <std::size_t N>
std::array<std::uint8_t, N> array_from_hex(const std::string& text) {
    const Bytes bytes = from_hex(text);
    std::array<std::uint8_t, N> out{};
    EXPECT_EQ(bytes.size(), N) << text;
    std::copy_n(bytes.begin(), std::min(N, bytes.size()), out.begin());
    return out;
}

// The serialized form carries neither values nor scripts of the spent outputs; tests must fill in
// those that the digest covers.
Transaction parse(const std::string& hex) {
    return parse_transaction(from_hex(hex)).value().tx;
}

// The digest checked the way a node checks it: the signature must verify under the key.
void expect_valid_signature(const Bytes& signature, const kesto::Hash256& digest,
                            std::span<const std::uint8_t, 32> secret) {
    const secp256k1_context* context = kesto::secp256k1_ctx();
    // The shortest DER signature has 8 bytes and the longest with a low S has 71: 2 for the
    // header, 35 for R with its padding byte and 34 for S. The hash-type byte makes that 9 to 72.
    ASSERT_GE(signature.size(), 9u);
    ASSERT_LE(signature.size(), 72u);
    EXPECT_EQ(signature.back(), 0x01);
    secp256k1_ecdsa_signature parsed;
    // The parser takes pure DER, so the trailing hash-type byte is left out.
    ASSERT_EQ(secp256k1_ecdsa_signature_parse_der(context, &parsed, signature.data(),
                                                  signature.size() - 1),
              1);
    secp256k1_ecdsa_signature normalized;
    // Normalizing returns 1 when it had to flip S, so 0 means that S was low already.
    EXPECT_EQ(secp256k1_ecdsa_signature_normalize(context, &normalized, &parsed), 0) << "high S";
    secp256k1_pubkey public_key;
    ASSERT_EQ(secp256k1_ec_pubkey_create(context, &public_key, secret.data()), 1);
    EXPECT_EQ(secp256k1_ecdsa_verify(context, &parsed, digest.data(), &public_key), 1);
}

// Segwit v0 key hashes are taken over the 33-byte compressed key; the uncompressed form would give
// another hash and so another digest.
kesto::Hash160 key_hash_of(std::span<const std::uint8_t, 32> secret) {
    const secp256k1_context* context = kesto::secp256k1_ctx();
    secp256k1_pubkey public_key;
    EXPECT_EQ(secp256k1_ec_pubkey_create(context, &public_key, secret.data()), 1);
    std::array<std::uint8_t, 33> compressed;
    std::size_t length = compressed.size();
    secp256k1_ec_pubkey_serialize(context, compressed.data(), &length, &public_key,
                                  SECP256K1_EC_COMPRESSED);
    return kesto::hash160(compressed);
}

// The native P2WPKH example signs its second input, the P2SH-P2WPKH example its only one.
TEST(SegwitV0Sighash, MatchesTheBip143Examples) {
    const auto vectors = read_test_json("bip143-vectors.json");
    const std::size_t signed_input[] = {1, 0};
    ASSERT_EQ(vectors["examples"].size(), 2u);
    for (std::size_t e = 0; e < 2; ++e) {
        const auto& example = vectors["examples"][e];
        const std::size_t index = signed_input[e];
        Transaction tx = parse(example["unsigned_tx"]);
        const auto& input = example["inputs"][index];
        // BIP143 commits to the value of the input being signed, so it has to be in place before
        // hashing. The other input's value is left unset, as this digest doesn't cover it.
        tx.inputs[index].spent_value = input["amount_sats"].get<std::uint64_t>();
        const auto secret = array_from_hex<32>(input["private_key"]);
        const kesto::Hash160 key_hash = key_hash_of(secret);

        const SighashContext context(tx);
        EXPECT_EQ(kesto::hex_encode(context.segwit_v0_hashes().prevouts),
                  example["hashPrevouts"]["hash"].get<std::string>());
        EXPECT_EQ(kesto::hex_encode(context.segwit_v0_hashes().sequences),
                  example["hashSequence"]["hash"].get<std::string>());
        EXPECT_EQ(kesto::hex_encode(context.segwit_v0_hashes().outputs),
                  example["hashOutputs"]["hash"].get<std::string>());
        EXPECT_EQ(kesto::hex_encode(context.segwit_v0_preimage(index, key_hash)),
                  example["hash_preimage"].get<std::string>());
        const kesto::Hash256 digest = context.segwit_v0(index, key_hash);
        EXPECT_EQ(kesto::hex_encode(digest), example["sigHash"].get<std::string>());
        // The one-shot function must give what the shared context gives.
        EXPECT_EQ(segwit_v0_sighash(tx, index, key_hash), digest);

        auto signature = sign_ecdsa(secret, digest);
        ASSERT_TRUE(signature);
        expect_valid_signature(*signature, digest, secret);
        // A second signature over the same digest is identical, which a random nonce would not
        // give.
        EXPECT_EQ(*sign_ecdsa(secret, digest), *signature);
    }
}

// Each check changes one field in a fresh copy and compares with the three digests taken first.
// BIP143 covers the value of the signed input alone, while BIP341 hashes the values of all inputs,
// so changing input 0 moves the taproot digest of input 1 but not its segwit v0 digest.
TEST(SegwitV0Sighash, CoversOnlyTheSignedInputsValue) {
    const auto vectors = read_test_json("bip143-vectors.json");
    Transaction tx = parse(vectors["examples"][0]["unsigned_tx"]);
    tx.inputs[0].spent_value = 625000000;
    tx.inputs[1].spent_value = 600000000;
    const kesto::Hash160 key_hash{};
    const kesto::Hash256 segwit = segwit_v0_sighash(tx, 1, key_hash);
    const kesto::Hash256 taproot = taproot_sighash(tx, 1);
    const kesto::Hash256 legacy = legacy_sighash(tx, 1);

    Transaction other_changed = tx;
    other_changed.inputs[0].spent_value += 1;
    EXPECT_EQ(segwit_v0_sighash(other_changed, 1, key_hash), segwit);
    EXPECT_NE(taproot_sighash(other_changed, 1), taproot);

    Transaction own_changed = tx;
    own_changed.inputs[1].spent_value += 1;
    EXPECT_NE(segwit_v0_sighash(own_changed, 1, key_hash), segwit);
    EXPECT_NE(taproot_sighash(own_changed, 1), taproot);

    // Signatures already placed on other inputs change no digest, so inputs sign in any order.
    Transaction signed_other = tx;
    // Both places a signature can sit are filled, the script and the witness.
    signed_other.inputs[0].script = {0x01, 0x02};
    signed_other.inputs[0].witness = {{0x03}, {0x04}};
    EXPECT_EQ(segwit_v0_sighash(signed_other, 1, key_hash), segwit);
    EXPECT_EQ(taproot_sighash(signed_other, 1), taproot);
    EXPECT_EQ(legacy_sighash(signed_other, 1), legacy);
}

// Lists of inputs and outputs enter these preimages as 32-byte hashes, so their length is fixed.
// Segwit v0: 4 version + 64 two hashes + 36 outpoint + 26 script code + 8 value + 4 sequence + 32
// outputs hash + 4 locktime + 4 hash type = 182. Taproot: 1 epoch + 1 hash type + 4 version + 4
// locktime + 160 five hashes + 1 spend type + 4 input index = 175.
TEST(Sighash, PreimageSizesDoNotGrowWithTheTransaction) {
    Transaction small;
    small.inputs.resize(1);
    small.outputs.resize(1);
    Transaction large;
    large.inputs.resize(50);
    large.outputs.resize(20);
    EXPECT_EQ(SighashContext(small).segwit_v0_preimage(0, {}).size(), 182u);
    EXPECT_EQ(SighashContext(large).segwit_v0_preimage(49, {}).size(), 182u);
    EXPECT_EQ(taproot_sigmsg(large, 49).size(), 175u);
}

// Bitcoin Core's legacy cases whose hash type signs every input and output (the ALL family,
// without ANYONECANPAY) and whose script code holds no OP_CODESEPARATOR.
TEST(LegacySighash, MatchesBitcoinCoreSighashCases) {
    const auto rows = read_test_json("sighash.json");
    int checked = 0;
    for (const auto& row : rows) {
        // The vector file opens with a header row that has a single element.
        if (row.size() != 5) continue;
        // The vectors hold the hash type as a signed number; the cast keeps its 32-bit pattern, so
        // -1 becomes 0xffffffff.
        const auto hash_type = static_cast<std::uint32_t>(row[3].get<std::int64_t>());
        // Bit 0x80 is ANYONECANPAY, and the low five bits 2 and 3 are NONE and SINGLE.
        if ((hash_type & 0x80) != 0 || (hash_type & 0x1f) == 2 || (hash_type & 0x1f) == 3) continue;
        const Bytes script_code = from_hex(row[1]);
        // Looks at raw bytes, so a script with 0xab inside pushed data is left out too.
        if (std::find(script_code.begin(), script_code.end(), 0xab) != script_code.end()) continue;

        Transaction tx = parse(row[0]);
        const auto index = row[2].get<std::size_t>();
        tx.inputs[index].spent_script = script_code;
        Bytes preimage = legacy_sighash_preimage(tx, index);
        // All four bytes of the hash type are hashed, lowest first: 0x01020304 is appended as 04
        // 03 02 01.
        for (int i = 0; i < 4; ++i)
            preimage.push_back(static_cast<std::uint8_t>(hash_type >> (8 * i)));
        const auto expected = array_from_hex<32>(row[4]);
        // Bitcoin Core prints hashes in reversed byte order, and from_wire() brings the digest
        // into that order.
        EXPECT_EQ(Txid::from_wire(kesto::sha256d(preimage)).bytes, expected) << row;
        ++checked;
    }
    // Guards the filters above: if they began to drop rows, the loop would otherwise still pass.
    EXPECT_EQ(checked, 139);
}

// Builds the expected preimage by hand: the spent script sits in the signed input, the other
// input's script stays empty as parsed, and the four-byte ALL type follows.
TEST(LegacySighash, SignsWithTheSpentScriptInPlace) {
    const auto vectors = read_test_json("bip143-vectors.json");
    Transaction tx = parse(vectors["examples"][0]["unsigned_tx"]);
    tx.inputs[0].spent_script = from_hex(vectors["examples"][0]["inputs"][0]["scriptPubKey"]);
    Transaction expected = tx;
    expected.inputs[0].script = tx.inputs[0].spent_script;
    Bytes preimage = serialize_tx(expected, false);
    preimage.insert(preimage.end(), {0x01, 0x00, 0x00, 0x00});
    EXPECT_EQ(legacy_sighash(tx, 0), kesto::sha256d(preimage));

    // The P2PK input of the example is signed with exactly this digest.
    const Transaction signed_tx = parse(vectors["examples"][0]["signed_tx"]);
    const Bytes& script_sig = signed_tx.inputs[0].script;
    // A P2PK input script is one push of the signature, so dropping the push opcode leaves the DER
    // bytes and their hash type.
    const Bytes published(script_sig.begin() + 1, script_sig.end());
    const auto secret = array_from_hex<32>(vectors["examples"][0]["inputs"][0]["private_key"]);
    expect_valid_signature(published, legacy_sighash(tx, 0), secret);
}

TEST(TaprootSighash, MatchesTheBip341KeyPathVectors) {
    const auto vectors = read_test_json("bip-0341-wallet-test-vectors.json");
    const auto& spending = vectors["keyPathSpending"][0];
    Transaction tx = parse(spending["given"]["rawUnsignedTx"]);
    const auto& utxos = spending["given"]["utxosSpent"];
    // The loop below indexes the inputs by the list of spent outputs, so unequal lengths must stop
    // the test here.
    ASSERT_EQ(utxos.size(), tx.inputs.size());
    for (std::size_t i = 0; i < utxos.size(); ++i) {
        // Taproot digests cover the value and script of each spent output, so all inputs are
        // filled before the context is built.
        tx.inputs[i].spent_value = utxos[i]["amountSats"].get<std::uint64_t>();
        tx.inputs[i].spent_script = from_hex(utxos[i]["scriptPubKey"]);
    }
    const SighashContext context(tx);
    const auto& shared = spending["intermediary"];
    EXPECT_EQ(kesto::hex_encode(context.taproot_hashes().prevouts),
              shared["hashPrevouts"].get<std::string>());
    EXPECT_EQ(kesto::hex_encode(context.taproot_hashes().amounts),
              shared["hashAmounts"].get<std::string>());
    EXPECT_EQ(kesto::hex_encode(context.taproot_hashes().script_pubkeys),
              shared["hashScriptPubkeys"].get<std::string>());
    EXPECT_EQ(kesto::hex_encode(context.taproot_hashes().sequences),
              shared["hashSequences"].get<std::string>());
    EXPECT_EQ(kesto::hex_encode(context.taproot_hashes().outputs),
              shared["hashOutputs"].get<std::string>());

    int checked = 0;
    // The vectors also hold other hash types, which sign less of the transaction; those are passed
    // over, and the count at the end proves that the two whole-transaction cases were seen.
    for (const auto& input : spending["inputSpending"]) {
        const auto index = input["given"]["txinIndex"].get<std::size_t>();
        const int hash_type = input["given"]["hashType"];
        auto message = context.taproot_sigmsg(index);
        if (hash_type == 0) {
            EXPECT_EQ(kesto::hex_encode(message),
                      input["intermediary"]["sigMsg"].get<std::string>());
            EXPECT_EQ(kesto::hex_encode(context.taproot(index)),
                      input["intermediary"]["sigHash"].get<std::string>());
            EXPECT_EQ(taproot_sighash(tx, index), context.taproot(index));
            ++checked;
        } else if (hash_type == 1) {
            // SIGHASH_ALL signs the same message but for its hash-type byte.
            message[1] = 0x01;
            EXPECT_EQ(kesto::hex_encode(message),
                      input["intermediary"]["sigMsg"].get<std::string>());
            ++checked;
        }
    }
    EXPECT_EQ(checked, 2);
}

// A tagged hash is SHA-256 over the tag's hash twice and then the message, so an empty message
// leaves just those 64 bytes.
TEST(TaggedHash, OfAnEmptyMessageHashesTheTagTwice) {
    const std::string_view name = "TapSighash";
    const kesto::Hash256 tag = kesto::sha256(Bytes(name.begin(), name.end()));
    Bytes both(tag.begin(), tag.end());
    both.insert(both.end(), tag.begin(), tag.end());
    EXPECT_EQ(tagged_hash("TapSighash", {}), kesto::sha256(both));
}

TEST(SignEcdsa, IsDeterministicLowSAndVerifies) {
    const secp256k1_context* context = kesto::secp256k1_ctx();
    for (std::uint8_t seed = 1; seed <= 40; ++seed) {
        std::array<std::uint8_t, 32> secret{};
        secret[31] = seed;
        // Varies the top byte as well as the lowest. The product wraps at 256, so seed 37 gives
        // 259 - 256 = 3; for seeds 1 to 40 it never reaches 0xff, which keeps each secret below
        // the curve order.
        secret[0] = static_cast<std::uint8_t>(seed * 7);
        const kesto::Hash256 digest = kesto::sha256(secret);
        auto signature = sign_ecdsa(secret, digest);
        ASSERT_TRUE(signature);
        expect_valid_signature(*signature, digest, secret);
        EXPECT_EQ(*sign_ecdsa(secret, digest), *signature);
        // Strict DER: 0x30, total length, then two minimal INTEGERs.
        const Bytes& der = *signature;
        EXPECT_EQ(der[0], 0x30);
        // The length byte leaves out the tag, itself and the trailing hash type: a signature of 72
        // bytes in all has 69 here.
        EXPECT_EQ(der[1], der.size() - 3);
        secp256k1_ecdsa_signature reparsed;
        EXPECT_EQ(
            secp256k1_ecdsa_signature_parse_der(context, &reparsed, der.data(), der.size() - 1), 1);
    }
}

}  // namespace
}  // namespace dwc
