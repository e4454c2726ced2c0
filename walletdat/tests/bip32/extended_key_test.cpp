/*
 * Derives, writes and reads BIP32 extended keys and holds the results against the published test
 * vectors. A seed becomes a master key, the master is derived along each vector's path, and the
 * resulting texts are compared and then parsed back, so derivation, serialization and both parsers
 * check one another. Several other tests start from one fixed xprv and set its fields directly to
 * reach the testnet versions, the depth limit and failing paths.
 */
#include "bip32/extended_key.h"

#include <gtest/gtest.h>

#include "key_fixtures.h"

namespace walletdat::bip32 {
namespace {

using testing::read_vectors;
using testing::text_bytes;
using testing::unhex;

// The HMAC's first 32 bytes become the secret and the last 32 the chain code. Depth, child number
// and parent fingerprint keep their defaults, as a master key has no parent.
ExtendedPrivKey master_from_seed(ByteView seed) {
    const auto mac = hmac_sha512(text_bytes("Bitcoin seed"), seed);
    ExtendedPrivKey key;
    std::copy_n(mac.data(), 32, key.secret.data());
    std::copy_n(mac.data() + 32, 32, key.chain_code.data());
    return key;
}

TEST(Bip32, Vectors1To4DeriveEveryChainFromTheSeed) {
    const auto vectors = read_vectors("bip32-vectors.json");
    int chains = 0;
    for (const auto& vector : vectors["vectors"]) {
        const ExtendedPrivKey master =
            master_from_seed(unhex(vector["seed_hex"].get<std::string>()));
        for (const auto& chain : vector["chains"]) {
            SCOPED_TRACE(vector["name"].get<std::string>() + " " +
                         chain["path"].get<std::string>());
            // Hardened child numbers arrive with the 0x80000000 offset already in them; an empty
            // list stands for the master itself.
            const auto path = chain["path_indices"].get<std::vector<std::uint32_t>>();
            const auto derived = master.derive_path(path);
            ASSERT_TRUE(derived);
            EXPECT_EQ(derived->to_base58().view(), chain["xprv"].get<std::string>());
            EXPECT_EQ(derived->to_xpub_string(), chain["xpub"].get<std::string>());

            const auto parsed = parse_xprv(chain["xprv"].get<std::string>());
            ASSERT_TRUE(parsed);
            EXPECT_EQ(parsed->to_base58().view(), chain["xprv"].get<std::string>());
            const auto xpub = parse_xpub(chain["xpub"].get<std::string>());
            ASSERT_TRUE(xpub);
            EXPECT_EQ(xpub->depth, derived->depth);
            EXPECT_EQ(xpub->child_number, derived->child_number);
            EXPECT_EQ(xpub->parent_fingerprint, derived->parent_fingerprint);
            EXPECT_TRUE(std::equal(xpub->chain_code.begin(), xpub->chain_code.end(),
                                   derived->chain_code.data()));
            ++chains;
        }
    }
    // A vector file with chains missing would pass the loops above unnoticed, so the number that
    // ran is checked too.
    EXPECT_EQ(chains, 17);
}

TEST(Bip32, Vector5KeysAreRefusedByBothParsers) {
    const auto vectors = read_vectors("bip32-vectors.json");
    const auto& keys = vectors["invalid_extended_keys"]["keys"];
    ASSERT_EQ(keys.size(), 16u);
    for (const auto& invalid : keys) {
        const auto text = invalid["key"].get<std::string>();
        SCOPED_TRACE(text + ": " + invalid["reason"].get<std::string>());
        EXPECT_FALSE(parse_xpub(text));
        EXPECT_FALSE(parse_xprv(text));
    }
}

// The fault mended: a token of a wallet file's descriptor went whole through the Base58
// decoder, whose work grows with the square of its length, and the import waited for hours.
TEST(Bip32, AHugeTokenIsRefusedWithoutBeingDecoded) {
    // 'z' belongs to the Base58 alphabet, so in these 4,194,304 characters no bad character gives
    // an early reason to refuse.
    const std::string huge(4 << 20, 'z');
    EXPECT_FALSE(parse_xpub(huge));
    EXPECT_FALSE(parse_xprv(huge));
    // A key's text, of 111 or 112 characters, is read as before.
    const std::string xpub =
        "xpub661MyMwAqRbcFtXgS5sYJABqqG9YLmC4Q1Rdap9gSE8NqtwybGhePY2gZ29ESFjqJoCu1Rupje8YtGqsefD26"
        "5TMg7usUDFdp6W1EGMcet8";
    ASSERT_LE(xpub.size(), 112u);
    EXPECT_TRUE(parse_xpub(xpub));
}

TEST(Bip32, TestnetFamilyKeepsItsVersions) {
    const auto key = parse_xprv(
        "xprv9s21ZrQH143K3QTDL4LXw2F7HEK3wJUD2nW2nRk4stbPy6cq3jPPqjiChkVvvNKmPGJxWUtg6LnF5kejMRNNU3"
        "TGtRBeJgk33yuGBxrMPHi");
    ASSERT_TRUE(key);
    ExtendedPrivKey testnet = *key;
    // The flag changes the version bytes of the text, not the secret or chain code, so setting it
    // is enough to turn a mainnet key into a testnet one.
    testnet.testnet = true;
    const std::string tprv(testnet.to_base58().view());
    EXPECT_TRUE(tprv.starts_with("tprv"));
    const auto parsed = parse_xprv(tprv);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->testnet);
    EXPECT_EQ(parsed->to_base58().view(), tprv);
    EXPECT_TRUE(parsed->to_xpub_string().starts_with("tpub"));
    EXPECT_TRUE(parse_xpub(parsed->to_xpub_string())->testnet);
    EXPECT_TRUE(parsed->derive_child(7)->testnet);
}

TEST(Bip32, DepthEndsAt255) {
    auto key = parse_xprv(
        "xprv9s21ZrQH143K3QTDL4LXw2F7HEK3wJUD2nW2nRk4stbPy6cq3jPPqjiChkVvvNKmPGJxWUtg6LnF5kejMRNNU3"
        "TGtRBeJgk33yuGBxrMPHi");
    ASSERT_TRUE(key);
    // Depth is a single byte in the serialized key. From 254 one more step reaches 255, and the
    // step after that must fail rather than wrap to 0.
    key->depth = 254;
    const auto deepest = key->derive_child(0);
    ASSERT_TRUE(deepest);
    EXPECT_EQ(deepest->depth, 255);
    const auto beyond = deepest->derive_child(0);
    ASSERT_FALSE(beyond);
    EXPECT_EQ(beyond.error(), error::Error::Corrupt("BIP32 path is too deep"));
}

TEST(Bip32, EmptyPathReturnsTheKeyAndFailuresStopThePath) {
    const auto key = parse_xprv(
        "xprv9s21ZrQH143K3QTDL4LXw2F7HEK3wJUD2nW2nRk4stbPy6cq3jPPqjiChkVvvNKmPGJxWUtg6LnF5kejMRNNU3"
        "TGtRBeJgk33yuGBxrMPHi");
    ASSERT_TRUE(key);
    const auto same = key->derive_path({});
    ASSERT_TRUE(same);
    EXPECT_EQ(same->to_base58(), key->to_base58());

    ExtendedPrivKey deep = *key;
    deep.depth = 255;
    // At depth 255 the first of the two steps already fails, and derive_path hands on that step's
    // error.
    const std::uint32_t path[] = {1, 2};
    EXPECT_EQ(deep.derive_path(path).error(), error::Error::Corrupt("BIP32 path is too deep"));
}

TEST(Bip32, ChildDeriverMatchesDeriveChild) {
    const auto key = parse_xprv(
        "xprv9s21ZrQH143K3QTDL4LXw2F7HEK3wJUD2nW2nRk4stbPy6cq3jPPqjiChkVvvNKmPGJxWUtg6LnF5kejMRNNU3"
        "TGtRBeJgk33yuGBxrMPHi");
    ASSERT_TRUE(key);
    const ChildDeriver deriver(*key);
    // The indexes lie on both sides of the hardened boundary: 0x7fffffff is the last normal child,
    // 0x80000000 the first hardened one. Comparing the Base58 texts covers all serialized fields
    // at once.
    for (const std::uint32_t index : {0u, 1u, 0x7fffffffu, hardened, 0xffffffffu})
        EXPECT_EQ(deriver.derive(index)->to_base58(), key->derive_child(index)->to_base58());
}

TEST(Bip32, HmacSha512MatchesRfc4231Case2) {
    // The key comes first and the message second, the order master_from_seed relies on.
    const auto mac = hmac_sha512(text_bytes("Jefe"), text_bytes("what do ya want for nothing?"));
    EXPECT_EQ(kesto::hex_encode(mac),
              "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea250554"
              "9758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737");
}

}  // namespace
}  // namespace walletdat::bip32
