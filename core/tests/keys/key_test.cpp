/*
 * Checks how a private key is made, read, written out and erased. Tests build a key from raw
 * bytes, pasted text, plain hex or the generator, then compare its secret, public key, WIF or
 * address with fixed text. The constants at the top mark the edges of the valid range and feed the
 * tables, which also hold the exact refusal sentences, so rewording a message in the key code
 * breaks rows here. Published WIF vectors are read from the test data directory at run time.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/encoding/base58.h"
#include "common/encoding/hex.h"
#include "lib/key.h"

namespace dwc {
namespace {

const std::string one = "0000000000000000000000000000000000000000000000000000000000000001";
// The order of the secp256k1 group. A secret must lie below it, so this is the smallest value
// refused at the top of the range, and the constant after it is the largest accepted.
const std::string order_n = "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141";
const std::string order_n_minus_1 =
    "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364140";
const std::string zero(64, '0');

// Takes the decoded result without checking it, so the hex must be well formed. An empty string
// gives no bytes, which the length cases use.
std::vector<std::uint8_t> bytes_of(const std::string& hex) {
    return *kesto::hex_decode(hex);
}

std::string hex_of(const Key& key) {
    return kesto::hex_encode(key.secret());
}

// For valid secrets; the values meant to be refused go straight to from_bytes, parse or
// key_from_hex, where the error can be looked at.
Key key_of(const std::string& hex) {
    return Key::from_bytes(bytes_of(hex)).value();
}

// Base58Check text of a version byte and a payload, for WIF forms the wallet never writes.
std::string base58check(std::uint8_t version, const std::string& payload_hex) {
    // A compressed WIF is a version byte, 32 secret bytes and a closing 01, so its payload here is
    // the secret's hex plus "01". Other tails and lengths give the malformed forms, still with a
    // correct checksum.
    std::vector<std::uint8_t> bytes{version};
    const auto payload = bytes_of(payload_hex);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return kesto::base58check_encode(bytes);
}

nlohmann::json read_data(const std::string& name) {
    std::ifstream in(std::string(KESTO_TEST_DATA_DIR) + "/" + name);
    // Without this a missing file would show up as a JSON syntax error that doesn't name it.
    if (!in) throw std::runtime_error("missing test data " + name);
    return nlohmann::json::parse(in);
}

// Both edges are tried from each side: 1 and n-1 pass, 0 and n fail. Dropping two digits leaves 31
// bytes and adding "00" makes 33, so length is judged apart from value.
TEST(KeyFromBytes, AcceptsExactlyTheScalarsFromOneToBelowTheOrder) {
    struct Case {
        std::string hex;
        std::string failure;  // empty when the key is made
    };
    const std::vector<Case> cases = {
        {one, ""},
        {order_n_minus_1, ""},
        {zero, "not a valid private key"},
        {order_n, "not a valid private key"},
        {std::string(64, 'f'), "not a valid private key"},
        {one.substr(2), "a private key is 32 bytes"},
        {one + "00", "a private key is 32 bytes"},
        {"", "a private key is 32 bytes"},
    };
    for (const Case& c : cases) {
        const auto key = Key::from_bytes(bytes_of(c.hex));
        if (c.failure.empty()) {
            ASSERT_TRUE(key) << c.hex;
            EXPECT_EQ(hex_of(*key), c.hex);
        } else {
            ASSERT_FALSE(key) << c.hex;
            EXPECT_EQ(key.error(), c.failure) << c.hex;
        }
    }
}

TEST(KeyParse, ReadsHexAndWifAsPasted) {
    struct Case {
        std::string text;
        std::string key;  // hex of the key, or empty when parsing fails
        std::string failure;
    };
    // In UTF-8 these take two or three bytes (C2 A0, E3 80 80, C2 85), so trimming has to go by
    // whole characters and not by single ASCII bytes.
    const std::string no_break = "\u00a0", ideographic = "\u3000", next_line = "\u0085";
    // Rows made with base58check pass the checksum and so reach the payload checks: a tail of 00,
    // a second 01 or a 31-byte secret has the wrong shape, while 0 and n have the right shape and
    // fail the range check. In the last rows a changed final letter fails the checksum, and a
    // character outside Base58 is refused as such, quoted when it is "+" but not when it is "é".
    const std::vector<Case> cases = {
        {" \t" + one + "\n", one, ""},
        {no_break + one + ideographic + next_line, one, ""},
        {"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364140", order_n_minus_1, ""},
        {zero, "", "not a valid private key"},
        {order_n, "", "not a valid private key"},
        // Not all hex, so read as WIF: the first character Base58 lacks decides.
        {std::string(62, '0') + "g1", "", "invalid character \"0\""},
        {std::string(63, '1') + "g", "", "checksum mismatch: check for a typo"},
        // Litecoin main (0xB0), Bitcoin main (0x80) and test (0xEF) WIF, compressed.
        {"T5MZ5z9WqJxzVxYyVPecTJUSDkzDWrUYe1JuSX2AqJ9jKmLJrvTE",
         "44b78d45adc801a65949661d5df1c4a44f532cd422be413a505d776784ddbe25", ""},
        {base58check(0x80, "44b78d45adc801a65949661d5df1c4a44f532cd422be413a505d776784ddbe2501"),
         "44b78d45adc801a65949661d5df1c4a44f532cd422be413a505d776784ddbe25", ""},
        {"cQaeKQwuakynYD9iebyxsKiBKF8RT3G6zoqRNUDybMsAimANRypo",
         "597b8f070b98ee1f997fa3cb976466fa0e931256246b8c7177d2b067eed06ad7", ""},
        {"  TAhBKuN6oDx4cGuTcfxEEt6qShF7juasHLj5wgURB5MoK7cK9n9A\r\n",
         "e3ffeebbdc2a885f985197af145401cd1146aaf51a1b26bf92580fa064ea462d", ""},
        {"6vqpCruyRS9bEY6ZVrL8S9EL5h2MnQZffzzqrpNP9i8YozvXTKs", "",
         "this is an uncompressed-key WIF; export a compressed one"},
        {base58check(0xb0, one + "00"), "", "not a private key"},
        {base58check(0xb0, one + "0101"), "", "not a private key"},
        {base58check(0xb0, one.substr(2)), "", "not a private key"},
        {base58check(0xb0, zero + "01"), "", "not a valid private key"},
        {base58check(0xb0, order_n + "01"), "", "not a valid private key"},
        {"", "", "too short"},
        {" \n\t ", "", "too short"},
        {"T5MZ5z9WqJxzVxYyVPecTJUSDkzDWrUYe1JuSX2AqJ9jKmLJrvTF", "",
         "checksum mismatch: check for a typo"},
        {"T5MZ5z9WqJxzVxYyVPecTJUSDkzDWrUYe1JuSX2AqJ9jKmLJrvTé", "", "not base58"},
        {"T5MZ5z9WqJxzVxYyVPecTJUSDkzDWrUYe1JuSX2AqJ9jKmLJrvT+", "", "invalid character \"+\""},
    };
    for (const Case& c : cases) {
        const auto key = Key::parse(c.text);
        if (c.failure.empty()) {
            // The message is streamed only when the assertion fails, so error() is not asked of a
            // key that parsed.
            ASSERT_TRUE(key) << c.text << ": " << key.error();
            EXPECT_EQ(hex_of(*key), c.key) << c.text;
        } else {
            ASSERT_FALSE(key) << c.text;
            EXPECT_EQ(key.error(), c.failure) << c.text;
        }
    }
}

TEST(KeyParse, ReadsTheWifVectorsOfLitecoinAndBitcoin) {
    for (const char* file : {"litecoin_key_io_valid.json", "bitcoin_key_io_valid.json"}) {
        for (const auto& entry : read_data(file)) {
            // An entry is an array of text, expected hex and a metadata object. Addresses are
            // skipped before isCompressed is read, as that member belongs to private keys.
            if (!entry[2]["isPrivkey"].get<bool>()) continue;
            const std::string text = entry[0];
            const auto key = Key::parse(text);
            if (entry[2]["isCompressed"].get<bool>()) {
                ASSERT_TRUE(key) << text << ": " << key.error();
                EXPECT_EQ(hex_of(*key), entry[1].get<std::string>()) << text;
            } else {
                ASSERT_FALSE(key) << text;
                EXPECT_EQ(key.error(), "this is an uncompressed-key WIF; export a compressed one");
            }
        }
    }
}

TEST(KeyWif, WritesTheCompressedFormThatParsesBack) {
    EXPECT_EQ(
        key_of("44b78d45adc801a65949661d5df1c4a44f532cd422be413a505d776784ddbe25").wif(0xb0).view(),
        "T5MZ5z9WqJxzVxYyVPecTJUSDkzDWrUYe1JuSX2AqJ9jKmLJrvTE");
    EXPECT_EQ(
        key_of("597b8f070b98ee1f997fa3cb976466fa0e931256246b8c7177d2b067eed06ad7").wif(0xef).view(),
        "cQaeKQwuakynYD9iebyxsKiBKF8RT3G6zoqRNUDybMsAimANRypo");
    // A generated key joins the two edge keys, giving nine round trips with the three version
    // bytes. Printing the hex on failure is what makes a random case repeatable.
    for (const std::string& hex : {one, order_n_minus_1, hex_of(Key::generate().value())}) {
        for (const std::uint8_t version : {0xb0, 0x80, 0xef}) {
            const Key key = key_of(hex);
            const auto back = Key::parse(key.wif(version).view());
            ASSERT_TRUE(back) << hex;
            EXPECT_EQ(*back, key);
        }
    }
}

TEST(KeyPublic, EncodesTheGeneratorForKeyOne) {
    // Key 1 times the generator is the generator itself. Its Y ends in b8, which is even, hence
    // the prefix 02; the uncompressed form is 04, X and Y, 65 bytes.
    const Key key = key_of(one);
    EXPECT_EQ(kesto::hex_encode(key.public_key()),
              "0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798");
    EXPECT_EQ(kesto::hex_encode(key.public_key_uncompressed()),
              "0479be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798"
              "483ada7726a3c4655da4fbfc0e1108a8fd17b448a68554199c47d08ffb10d4b8");
    // n-1 is -1: the same X with the odd Y.
    EXPECT_EQ(kesto::hex_encode(key_of(order_n_minus_1).public_key()),
              "0379be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798");
}

TEST(KeyDestination, IsThePayToWitnessKeyHashOfTheCompressedKey) {
    // The 20-byte program is the same on both networks. The versions passed in change the prefix,
    // ltc or tltc, and with it the checksum at the end of the address.
    const Destination destination = key_of(one).destination();
    EXPECT_EQ(destination.kind(), Destination::p2wpkh);
    EXPECT_EQ(kesto::hex_encode(destination.program()), "751e76e8199196d454941c45d1b3a323f1433bd6");
    EXPECT_EQ(destination.address(litecoin_main_versions()),
              "ltc1qw508d6qejxtdg4y5r3zarvary0c5xw7kgmn4n9");
    EXPECT_EQ(destination.address(litecoin_test_versions()),
              "tltc1qw508d6qejxtdg4y5r3zarvary0c5xw7klfsuq0");
}

TEST(KeyGenerate, MakesDistinctValidKeys) {
    const Key first = Key::generate().value();
    const Key second = Key::generate().value();
    EXPECT_NE(first, second);
    EXPECT_TRUE(Key::from_bytes(first.secret()));
    const auto prefix = first.public_key()[0];
    EXPECT_TRUE(prefix == 0x02 || prefix == 0x03);
}

TEST(KeyHex, IsLowerCase) {
    EXPECT_EQ(
        hex_of(
            Key::parse("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364140").value()),
        order_n_minus_1);
}

// Stricter than Key::parse: spaces are not trimmed and WIF is not read. 63 digits fail as hex,
// while 62 digits decode to 31 bytes and fail on length.
TEST(KeyFromHex, TakesEvenLengthHexOnly) {
    EXPECT_EQ(
        hex_of(key_from_hex("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364140")
                   .value()),
        order_n_minus_1);
    struct Case {
        std::string text;
        std::string failure;
    };
    const std::vector<Case> cases = {
        {one.substr(1), "key is not hex"},
        {" " + one, "key is not hex"},
        {"T5MZ5z9WqJxzVxYyVPecTJUSDkzDWrUYe1JuSX2AqJ9jKmLJrvTE", "key is not hex"},
        {one.substr(2), "a private key is 32 bytes"},
        {"", "a private key is 32 bytes"},
        {zero, "not a valid private key"},
        {order_n, "not a valid private key"},
    };
    for (const Case& c : cases) EXPECT_EQ(key_from_hex(c.text).error(), c.failure) << c.text;
}

TEST(KeyWipe, ZeroesTheSecretWhenDropped) {
    // The key lives in a local buffer so that its bytes can be looked at after the destructor,
    // through a pointer taken before it. That relies on the secret sitting inside Key itself. No
    // byte of n-1 is zero, so a zero found afterwards was written by the wipe.
    alignas(Key) unsigned char storage[sizeof(Key)];
    Key* key = new (storage) Key(key_of(order_n_minus_1));
    const std::uint8_t* secret = key->secret().data();
    key->~Key();
    for (std::size_t i = 0; i < 32; ++i) EXPECT_EQ(secret[i], 0) << i;
}

}  // namespace
}  // namespace dwc
