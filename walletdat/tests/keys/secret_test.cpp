/*
 * Checks the two ways a secret leaves its raw 32 bytes: as WIF text and as a public key. parse_wif
 * yields a secret with its compressed flag, encode_wif must turn these back into the same text,
 * and public_key_bytes links the secret to a known key. The refusal cases build their own
 * payloads, mostly with a correct checksum, so that the rule under test is what rejects them.
 */
#include "keys/secret.h"

#include <gtest/gtest.h>

#include "common/encoding/base58.h"
#include "key_fixtures.h"

namespace walletdat {
namespace {

using testing::secret_from_hex;
using testing::unhex;

// The first receiving key of the BIP 84 test wallet.
constexpr std::string_view bip84_wif = "KyZpNDKnfs94vbrwhJneDi77V6jF64PWPF8x5cdJb8ifgg2DUc9d";
constexpr std::string_view bip84_public_key =
    "0330d54fd0dd420a6e5f8d3624f5f3482cae350f79d5f0753bf5beef9c2d91af3c";

std::string check_encode(std::vector<std::uint8_t> payload) {
    return kesto::base58check_encode(payload);
}

// Lays out version byte, 32 secret bytes, then the suffix if there is one: 34 bytes with it, 33
// without.
std::vector<std::uint8_t> wif_payload(std::uint8_t version, const Secret& secret,
                                      std::optional<std::uint8_t> suffix) {
    std::vector<std::uint8_t> payload{version};
    payload.insert(payload.end(), secret.data(), secret.data() + 32);
    if (suffix) payload.push_back(*suffix);
    return payload;
}

TEST(Wif, ReadsTheBip84KeyAndWritesItBack) {
    const auto key = parse_wif(bip84_wif);
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->compressed);
    EXPECT_EQ(kesto::hex_encode(*public_key_bytes(key->secret, true)), bip84_public_key);
    EXPECT_EQ(encode_wif(key->secret, true, false).view(), bip84_wif);

    // Both flags are flipped here, so the uncompressed form and the test network's version byte
    // are covered by one round trip.
    const auto test_network = parse_wif(encode_wif(key->secret, false, true).view());
    ASSERT_TRUE(test_network);
    EXPECT_FALSE(test_network->compressed);
    EXPECT_EQ(test_network->secret, key->secret);
}

TEST(Wif, RefusesWrongLengthsVersionsAndSuffixes) {
    const Secret secret = parse_wif(bip84_wif)->secret;
    const std::string too_short(49, 'K');
    const std::string too_long = check_encode(wif_payload(0x80, secret, 0x01)) + "1";
    const struct {
        std::string text;
        const char* why;
    } cases[] = {
        {too_short, "49 characters"},
        {too_long, "54 characters"},
        {check_encode(wif_payload(0xB0, secret, 0x01)), "Litecoin version byte"},
        {check_encode(wif_payload(0x80, secret, 0x02)), "34 bytes not ending in 01"},
        {check_encode(wif_payload(0x80, Secret(), 0x01)), "zero secret"},
        {std::string(bip84_wif.substr(0, 51)).append("e"), "checksum"},
        {"KyZpNDKnfs94vbrwhJneDi77V6jF64PWPF8x5cdJb8ifgg2DUc90", "not Base58"},
    };
    for (const auto& c : cases) EXPECT_FALSE(parse_wif(c.text)) << c.why;
}

TEST(PublicKey, FormsAndValidity) {
    // Secret 1 gives the curve's generator point itself, whose y is even, hence the 02 prefix.
    const Secret one =
        secret_from_hex("0000000000000000000000000000000000000000000000000000000000000001");
    EXPECT_EQ(kesto::hex_encode(*public_key_bytes(one, true)),
              "0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798");
    const auto uncompressed = *public_key_bytes(one, false);
    EXPECT_EQ(uncompressed.size(), 65u);
    EXPECT_TRUE(is_valid_public_key(uncompressed));
    EXPECT_FALSE(public_key_bytes(Secret(), true));
    // This is the order of the curve's group, the smallest value too large for a secret; valid
    // ones run from 1 to one less.
    EXPECT_FALSE(public_key_bytes(
        secret_from_hex("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141"), true));

    auto hybrid = uncompressed;
    // 0x06 agrees with this point's even y, so nothing but the form is wrong.
    hybrid[0] = 0x06;  // libsecp256k1 parses the hybrid form; a wallet's key never has it
    EXPECT_FALSE(is_valid_public_key(hybrid));
    // Length and prefix are right, but x = 7 is on no point: 7^3 + 7 = 350 has no square root in
    // the field.
    EXPECT_FALSE(is_valid_public_key(
        unhex("020000000000000000000000000000000000000000000000000000000000000007")));
}

}  // namespace
}  // namespace walletdat
