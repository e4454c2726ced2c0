/*
 * Checks the taproot tweak and Schnorr signing against the BIP 340 and BIP 341 test vectors, and
 * the addresses of a key against fixed values. Hex from the vector files goes through array_of or
 * secret_of into fixed-size arrays and then into the functions under test, with libsecp256k1 as a
 * second opinion on signatures and parities. The vector tests filter their rows and afterwards
 * assert how many, or which, got through, so that a filter matching nothing cannot pass.
 */
#include <gtest/gtest.h>
#include <secp256k1.h>
#include <secp256k1_extrakeys.h>
#include <secp256k1_schnorrsig.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/crypto/secp256k1_context.h"
#include "common/encoding/hex.h"
#include "lib/destination.h"
#include "sweep/sweep_key.h"
#include "sweep/taproot.h"
#include "test_data.h"

namespace dwc::sweep {
namespace {

std::vector<std::uint8_t> unhex_test(std::string text) {
    // The cast keeps tolower defined for negative chars; text is a copy, so the caller's string is
    // untouched.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return kesto::hex_decode(text).value();
}

// A wrong length is recorded as a failure but does not stop the test: 31 bytes for N = 32 are
// copied and the last byte stays 0, and longer input is cut at N.
template <std::size_t N>
std::array<std::uint8_t, N> array_of(const std::string& text) {
    const auto bytes = unhex_test(text);
    EXPECT_EQ(bytes.size(), N) << text;
    std::array<std::uint8_t, N> out{};
    std::copy_n(bytes.begin(), std::min(N, bytes.size()), out.begin());
    return out;
}

kesto::SecretArray<32> secret_of(const std::string& text) {
    const auto bytes = array_of<32>(text);
    return kesto::SecretArray<32>(std::span<const std::uint8_t, 32>(bytes));
}

// The array types fix the lengths at compile time, so no size checks are needed before the library
// reads through the pointers.
bool schnorr_verifies(const SchnorrSignature& signature, std::span<const std::uint8_t, 32> message,
                      const XOnlyKey& key) {
    secp256k1_xonly_pubkey point;
    if (secp256k1_xonly_pubkey_parse(kesto::secp256k1_ctx(), &point, key.data()) != 1) return false;
    return secp256k1_schnorrsig_verify(kesto::secp256k1_ctx(), signature.data(), message.data(), 32,
                                       &point) == 1;
}

TEST(TaprootVectors, OutputKeysWithoutScriptTreeMatchBip341) {
    const auto vectors = read_test_json("bip-0341-wallet-test-vectors.json");
    int checked = 0;
    for (const auto& vector : vectors["scriptPubKey"]) {
        // taproot_tweak takes the internal key alone and has no place for a script tree's root, so
        // vectors with a tree would expect another tweak.
        if (!vector["given"]["scriptTree"].is_null()) continue;
        const auto internal = array_of<32>(vector["given"]["internalPubkey"]);
        const auto tweak = taproot_tweak(internal);
        ASSERT_TRUE(tweak);
        EXPECT_EQ(kesto::hex_encode(*tweak), vector["intermediary"]["tweak"].get<std::string>());
        const auto output = taproot_output_key(internal);
        ASSERT_TRUE(output);
        EXPECT_EQ(kesto::hex_encode(*output),
                  vector["intermediary"]["tweakedPubkey"].get<std::string>());
        // The script is 0x51 0x20 and the 32-byte key; the address below needs the bc prefix from
        // Versions, as the vectors are for Bitcoin mainnet.
        const auto destination = Destination::make(Destination::p2tr, *output).value();
        EXPECT_EQ(kesto::hex_encode(destination.pk_script()),
                  vector["expected"]["scriptPubKey"].get<std::string>());
        EXPECT_EQ(destination.address(Versions{0, 5, 0x80, "bc"}),
                  vector["expected"]["bip350Address"].get<std::string>());
        ++checked;
    }
    EXPECT_EQ(checked, 1);
}

TEST(TaprootVectors, KeyPathSignatureWithoutScriptTreeMatchesBip341) {
    const auto vectors = read_test_json("bip-0341-wallet-test-vectors.json");
    int checked = 0;
    for (const auto& input : vectors["keyPathSpending"][0]["inputSpending"]) {
        if (!input["given"]["merkleRoot"].is_null()) continue;
        const auto secret = secret_of(input["given"]["internalPrivkey"]);
        EXPECT_EQ(kesto::hex_encode(internal_key(secret)),
                  input["intermediary"]["internalPubkey"].get<std::string>());
        const auto tweaked = TweakedKey::make(secret);
        ASSERT_TRUE(tweaked);
        // The digest is taken from the vector, so this covers key tweaking and signing but no
        // transaction hashing.
        const auto digest = array_of<32>(input["intermediary"]["sigHash"]);
        const auto signature = tweaked->sign(digest);
        ASSERT_TRUE(signature);
        // The vector's witness carries its hash-type byte after the 64-byte signature.
        const std::string witness = input["expected"]["witness"][0];
        // 128 hex digits are the 64 signature bytes. Equal bytes, rather than mere validity, also
        // pin down the nonce and its auxiliary data.
        EXPECT_EQ(kesto::hex_encode(*signature), witness.substr(0, 128));
        EXPECT_TRUE(schnorr_verifies(*signature, digest, tweaked->output_key()));
        EXPECT_EQ(tweaked->output_key(), taproot_output_key(internal_key(secret)).value());
        ++checked;
    }
    EXPECT_EQ(checked, 1);
}

// One line of the vector file, cells in column order and still as text; secret is empty where a
// row is for verification only.
struct Bip340Row {
    std::string index, secret, public_key, auxiliary, message, signature, result, comment;
};

std::vector<Bip340Row> read_bip340_rows() {
    std::ifstream in(std::string(KESTO_TEST_DATA_DIR) + "/bip-0340-test-vectors.csv");
    EXPECT_TRUE(in) << "missing bip-0340-test-vectors.csv";
    std::vector<Bip340Row> rows;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> cells;
        std::stringstream stream(line);
        for (std::string cell; std::getline(stream, cell, ',');) cells.push_back(cell);
        // getline yields no cell after a final comma, so a row with an empty last column comes out
        // one short: "a,b," gives two cells. Resizing fills it up to eight and keeps the indexes
        // below in range.
        cells.resize(8);
        rows.push_back(
            {cells[0], cells[1], cells[2], cells[3], cells[4], cells[5], cells[6], cells[7]});
    }
    return rows;
}

TEST(SchnorrVectors, SigningAndPublicKeysMatchBip340) {
    int signed_rows = 0;
    for (const auto& row : read_bip340_rows()) {
        // BIP 340 also signs messages of other lengths; the sweep signs 32-byte digests only.
        if (row.secret.empty() || row.message.size() != 64) continue;
        SCOPED_TRACE("row " + row.index);
        const auto secret = secret_of(row.secret);
        EXPECT_EQ(internal_key(secret), array_of<32>(row.public_key));
        const auto message = array_of<32>(row.message);
        const auto signature = bip340_sign(secret, message, array_of<32>(row.auxiliary));
        ASSERT_TRUE(signature);
        EXPECT_EQ(*signature, array_of<64>(row.signature));
        ++signed_rows;
    }
    EXPECT_EQ(signed_rows, 4);
}

TEST(SchnorrVectors, PublicKeysOffTheCurveAreNotXOnlyKeys) {
    std::set<std::string> refused;
    for (const auto& row : read_bip340_rows()) {
        // array_of would record a failure for other lengths.
        if (row.public_key.size() != 64) continue;
        const auto output = taproot_output_key(array_of<32>(row.public_key));
        if (!output) {
            EXPECT_EQ(output.error(), "not an x-only public key");
            refused.insert(row.index);
        }
    }
    // Row 5: not on the curve; row 14: not below the field size.
    EXPECT_EQ(refused, (std::set<std::string>{"5", "14"}));
}

// Parity of Y of the key's point and of the output point.
std::pair<int, int> parities(const kesto::SecretArray<32>& secret) {
    const secp256k1_context* context = kesto::secp256k1_ctx();
    secp256k1_keypair keypair;
    EXPECT_EQ(secp256k1_keypair_create(context, &keypair, secret.data()), 1);
    secp256k1_xonly_pubkey internal;
    // The keypair keeps the point as it is, so this is the parity before the tweak.
    int before = 0;
    EXPECT_EQ(secp256k1_keypair_xonly_pub(context, &internal, &before, &keypair), 1);
    secp256k1_xonly_pubkey even;
    // Parsing the x coordinate picks the even-Y point, the one that taproot tweaks. Tweaking the
    // key's own odd point would give a different sum.
    EXPECT_EQ(secp256k1_xonly_pubkey_parse(context, &even, internal_key(secret).data()), 1);
    secp256k1_pubkey sum;
    EXPECT_EQ(secp256k1_xonly_pubkey_tweak_add(context, &sum, &even,
                                               taproot_tweak(internal_key(secret))->data()),
              1);
    secp256k1_xonly_pubkey sum_x;
    int after = 0;
    EXPECT_EQ(secp256k1_xonly_pubkey_from_pubkey(context, &sum_x, &after, &sum), 1);
    return {before, after};
}

// The 24 secrets are 0x5c, 30 zero bytes and the counter. The signature is verified with the
// output key derived from the public side, so an error in negating the secret cannot cancel itself
// out.
TEST(TweakedKey, SignsForTheOutputKeyWhateverTheParities) {
    std::set<std::pair<int, int>> seen;
    // Decodes to 32 bytes of 0xaa; signing takes any 32 bytes as its digest.
    const std::array<std::uint8_t, 32> message = array_of<32>(std::string(64, 'a'));
    for (std::uint8_t last = 1; last <= 24; ++last) {
        std::array<std::uint8_t, 32> bytes{};
        bytes[0] = 0x5c;
        bytes[31] = last;
        const kesto::SecretArray<32> secret{std::span<const std::uint8_t, 32>(bytes)};
        seen.insert(parities(secret));
        const auto tweaked = TweakedKey::make(secret);
        ASSERT_TRUE(tweaked);
        const auto output = taproot_output_key(internal_key(secret)).value();
        EXPECT_EQ(tweaked->output_key(), output);
        const auto signature = tweaked->sign(message);
        ASSERT_TRUE(signature);
        EXPECT_TRUE(schnorr_verifies(*signature, message, output));
        EXPECT_EQ(tweaked->sign(message).value(), *signature) << "zero auxiliary data";
    }
    // Odd and even Y before the tweak, each with odd and even Y after it.
    EXPECT_EQ(seen, (std::set<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
}

// Both halves use the secret 1 and differ in the public key form alone: 33 bytes give four kinds,
// 65 bytes p2pkh alone.
TEST(SweepKeyAddresses, KindsOfCompressedAndUncompressedKeys) {
    const auto key =
        Key::from_bytes(
            array_of<32>("0000000000000000000000000000000000000000000000000000000000000001"))
            .value();
    const Versions main = litecoin_main_versions();
    const SweepKey compressed{key, true};
    const auto four = compressed.addresses().value();
    // 1*G, whose hash160 and addresses are well known.
    EXPECT_EQ(kesto::hex_encode(compressed.public_key()),
              "0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798");
    EXPECT_EQ(four.p2pkh.address(main), "LVuDpNCSSj6pQ7t9Pv6d6sUkLKoqDEVUnJ");
    EXPECT_EQ(four.p2wpkh->address(main), "ltc1qw508d6qejxtdg4y5r3zarvary0c5xw7kgmn4n9");
    // A hash of the redeem script, not of the public key.
    EXPECT_EQ(kesto::hex_encode(four.p2sh_p2wpkh->program()),
              "bcfeb728b584253d5f3f70bcb780e9ef218a68f4");
    const auto output = taproot_output_key(internal_key(key.secret())).value();
    // The program is the tweaked output key in full, 32 bytes, not a 20-byte hash.
    EXPECT_EQ(four.p2tr->program(), std::vector<std::uint8_t>(output.begin(), output.end()));
    EXPECT_EQ(four.all().size(), 4U);

    const SweepKey uncompressed{key, false};
    const auto one = uncompressed.addresses().value();
    EXPECT_EQ(uncompressed.public_key().size(), 65U);
    EXPECT_EQ(kesto::hex_encode(one.p2pkh.program()), "91b24bf9f5288532960ac687abb035127b1d28a5");
    EXPECT_FALSE(one.p2sh_p2wpkh || one.p2wpkh || one.p2tr);
    EXPECT_EQ(one.all().size(), 1U);
    // The compressed key's P2WPKH script is not the uncompressed key's.
    EXPECT_EQ(one.spend_of(four.p2wpkh->pk_script()), std::nullopt);
    EXPECT_EQ(one.spend_of(four.p2pkh.pk_script()), std::nullopt);
    EXPECT_EQ(one.spend_of(one.p2pkh.pk_script()), AddressKind::P2pkh);
    // Round trip: a kind's script has to lead back to that same kind, so no two kinds are
    // confused.
    for (const auto& [kind, destination] : four.all())
        EXPECT_EQ(four.spend_of(destination.pk_script()), kind) << address_kind_text(kind);
    // The 22-byte script with one more byte is another script, so spend_of has to match whole
    // scripts and not a prefix.
    auto longer = four.p2wpkh->pk_script();
    longer.push_back(0x00);
    EXPECT_EQ(four.spend_of(longer), std::nullopt);
}

}  // namespace
}  // namespace dwc::sweep
