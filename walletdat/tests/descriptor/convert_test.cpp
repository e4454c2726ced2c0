/*
 * Checks the conversion of descriptors between their public and private forms. publicize replaces
 * private keys by public ones, while privatize looks up public keys in a KeyRing, writes the
 * private ones in their place and returns the keys it used. Expected texts are built with
 * descriptor_checksum, so a stale checksum left in a result fails the comparison.
 */
#include "descriptor/convert.h"

#include <gtest/gtest.h>

#include "descriptor/checksum.h"
#include "descriptor_fixtures.h"

namespace walletdat::descriptor {
namespace {

using testing::account;
using testing::secret_from_hex;

const Secret plain_secret_value =
    secret_from_hex("e8fbcd77ff32d8be5dffe7cd951518340cae3a9a6acdbe9eeb7ee4f283f8348e");

TEST(KeyRing, KeepsTheLastSecretPerExactKey) {
    KeyRing ring;
    const auto compressed = *public_key_bytes(plain_secret_value, true);
    const Secret other =
        secret_from_hex("0000000000000000000000000000000000000000000000000000000000000003");
    ring.insert(compressed, other);
    // The second insert under the same public key replaces the first, so the size stays 1 and the
    // later secret is found.
    ring.insert(compressed, plain_secret_value);
    EXPECT_EQ(ring.size(), 1u);
    EXPECT_EQ(*ring.get(compressed), plain_secret_value);
    // Lookup goes by the exact bytes: the uncompressed form of the same key is a different entry.
    EXPECT_EQ(ring.get(*public_key_bytes(plain_secret_value, false)), nullptr);
}

TEST(Publicize, ReplacesPrivateKeysAndRecomputesTheChecksum) {
    const auto key = account(84);
    const std::string xprv(key.to_base58().view());
    const std::string xpub = key.to_xpub_string();
    // Only the key token changes; the origin in brackets and the path after the key are kept, and
    // the old checksum is dropped.
    EXPECT_EQ(publicize("wpkh([73c5da0a/84h/0h/0h]" + xprv + "/0/*)#aaaaaaaa"),
              descriptor_checksum("wpkh([73c5da0a/84h/0h/0h]" + xpub + "/0/*)"));

    const std::string wif(encode_wif(plain_secret_value, true, false).view());
    // A WIF records whether its public key is compressed, and that decides the hex written: 65
    // bytes here, 33 for the compressed one. The testnet flag, set only here, has no effect on the
    // public key.
    const std::string wif_uncompressed(encode_wif(plain_secret_value, false, true).view());
    EXPECT_EQ(publicize("pkh(" + wif_uncompressed + ")"),
              descriptor_checksum(
                  "pkh(" + kesto::hex_encode(*public_key_bytes(plain_secret_value, false)) + ")"));
    EXPECT_EQ(publicize("wpkh(" + wif + ")"),
              descriptor_checksum(
                  "wpkh(" + kesto::hex_encode(*public_key_bytes(plain_secret_value, true)) + ")"));
}

TEST(Publicize, PublicTextsComeBackUnchanged) {
    const std::string xpub = account(84).to_xpub_string();
    // With no private key to replace, even a wrong checksum is left as it is.
    for (const std::string& text :
         {"wpkh(" + xpub + "/0/*)#wrongsum", "wpkh(" + xpub + ")", std::string("wsh(multi(1,00))")})
        EXPECT_EQ(publicize(text), text);
}

TEST(Privatize, ResolvesXpubsAndHexKeysFromTheRing) {
    const auto key = account(84);
    const std::string xpub = key.to_xpub_string();
    const auto ring = testing::ring_of({key.secret, plain_secret_value});
    const std::string hex33 = kesto::hex_encode(*public_key_bytes(plain_secret_value, true));

    const auto extended = privatize("wpkh([73c5da0a/84h/0h/0h]" + xpub + "/0/*)#ignored", ring,
                                    WalletNetwork::Mainnet);
    EXPECT_EQ(extended.text.view(),
              descriptor_checksum("wpkh([73c5da0a/84h/0h/0h]" +
                                  std::string(key.to_base58().view()) + "/0/*)"));
    ASSERT_EQ(extended.extended_keys.size(), 1u);
    // The ring holds bare secrets, so the chain code, depth and fingerprint of the rebuilt xprv
    // come from the xpub's text.
    EXPECT_EQ(extended.extended_keys[0].to_base58(), key.to_base58());
    EXPECT_TRUE(extended.plain_keys.empty());

    // The same key twice is collected once; the test networks write testnet WIFs.
    const auto plain =
        privatize("sh(multi(1," + hex33 + "," + hex33 + "))", ring, WalletNetwork::Regtest);
    const std::string wif(encode_wif(plain_secret_value, true, true).view());
    EXPECT_EQ(plain.text.view(), descriptor_checksum("sh(multi(1," + wif + "," + wif + "))"));
    ASSERT_EQ(plain.plain_keys.size(), 1u);
    EXPECT_TRUE(plain.plain_keys[0].compressed);
    EXPECT_EQ(plain.plain_keys[0].secret, plain_secret_value);
}

TEST(Privatize, XOnlyKeysMatchEitherParity) {
    const Secret odd = testing::secret_with_odd_y();
    const auto compressed = *public_key_bytes(odd, true);
    // An even key would let the test pass without the 03 prefix ever being tried.
    ASSERT_EQ(compressed[0], 0x03);
    KeyRing ring;
    ring.insert(compressed, odd);
    const std::string x = kesto::hex_encode(ByteView(compressed).subspan(1));
    const auto result = privatize("tr(" + x + ")", ring, WalletNetwork::Mainnet);
    ASSERT_EQ(result.plain_keys.size(), 1u);
    // The key is reported with its full compressed bytes, true parity included, though the
    // descriptor gave only the 32-byte x.
    EXPECT_EQ(result.plain_keys[0].public_key, compressed);
    EXPECT_EQ(result.text.view(),
              descriptor_checksum("tr(" + std::string(encode_wif(odd, true, false).view()) + ")"));
}

TEST(Privatize, UnknownKeysStayWithAFreshChecksum) {
    const std::string xpub = account(84).to_xpub_string();
    const auto result =
        privatize("wpkh(" + xpub + "/0/*)#wrongsum", KeyRing(), WalletNetwork::Mainnet);
    // Unlike publicize, privatize writes a new checksum even when it replaces nothing.
    EXPECT_EQ(result.text.view(), descriptor_checksum("wpkh(" + xpub + "/0/*)"));
    EXPECT_TRUE(result.extended_keys.empty());
    EXPECT_TRUE(result.plain_keys.empty());

    // A ring entry whose secret belongs to another key is not used.
    KeyRing wrong;
    wrong.insert(*public_key_bytes(account(84).secret, true), plain_secret_value);
    EXPECT_TRUE(
        privatize("wpkh(" + xpub + ")", wrong, WalletNetwork::Mainnet).extended_keys.empty());
}

}  // namespace
}  // namespace walletdat::descriptor
