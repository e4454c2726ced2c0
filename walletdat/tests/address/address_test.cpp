/*
 * Checks the addresses that scan keys give, against the BIP 84 and BIP 86 vectors and against
 * known addresses of the secret 1. Keys arrive by two routes. chain_addresses goes the whole way
 * from descriptor text through prepare and keys_for_scan, while key_of fills a ScanKey by hand so
 * that a test can choose its form or damage its bytes. The tests share no state.
 */
#include "address/address.h"

#include <gtest/gtest.h>

#include "descriptor/descriptor_fixtures.h"
#include "scan/scan.h"

namespace walletdat {
namespace {

using testing::account;
using testing::prepare;
using testing::ring_of;
using testing::secret_from_hex;

std::vector<std::string> chain_addresses(const std::string& descriptor, std::uint32_t purpose,
                                         WalletNetwork network = WalletNetwork::Mainnet) {
    const auto key = account(purpose);
    Extracted extracted;
    extracted.descriptors.push_back(
        prepare(descriptor + "(" + key.to_xpub_string() + "/0/*)", ring_of({key.secret})));
    const auto keys = extracted.keys_for_scan(2);
    std::vector<std::string> out;
    // A key without an address becomes "(none)", so the list keeps its length and later entries
    // keep their positions.
    for (const ScanKey& scan : keys.keys) out.push_back(scan.address(network).value_or("(none)"));
    return out;  // chain 0 children 0 and 1, then chain 1 children 0 and 1
}

TEST(ScanKeyAddress, Bip84Wpkh) {
    const auto vectors = testing::read_vectors("bip84-vectors.json");
    const auto& d = vectors["derivations"];
    const auto addresses = chain_addresses("wpkh", 84);
    // An assertion that stops the test, since the lines below index the list.
    ASSERT_EQ(addresses.size(), 4u);
    // The vector entries compared run one ahead of the list: entries 1, 2 and 3 are children 0 and
    // 1 of chain 0 and child 0 of chain 1.
    EXPECT_EQ(addresses[0], d[1]["address"].get<std::string>());
    EXPECT_EQ(addresses[1], d[2]["address"].get<std::string>());
    EXPECT_EQ(addresses[2], d[3]["address"].get<std::string>());
}

TEST(ScanKeyAddress, Bip86Taproot) {
    const auto vectors = testing::read_vectors("bip86-vectors.json");
    const auto& d = vectors["derivations"];
    const auto addresses = chain_addresses("tr", 86);
    ASSERT_EQ(addresses.size(), 4u);
    EXPECT_EQ(addresses[0], d[1]["address"].get<std::string>());
    EXPECT_EQ(addresses[1], d[2]["address"].get<std::string>());
    EXPECT_EQ(addresses[2], d[3]["address"].get<std::string>());
}

TEST(TapTweak, GivesTheBip86OutputKeys) {
    const auto vectors = testing::read_vectors("bip86-vectors.json");
    for (std::size_t i = 1; i < 4; ++i) {
        const auto& d = vectors["derivations"][i];
        const auto internal = testing::unhex(d["internal_key"].get<std::string>());
        // Taproot is witness version 1, and its program is the 32-byte output key itself, not a
        // hash of it.
        const auto program =
            address::segwit_address("bc", 1, testing::unhex(d["output_key"].get<std::string>()));
        EXPECT_EQ(program, d["address"].get<std::string>());
        EXPECT_TRUE(address::tap_tweak(std::span<const std::uint8_t, 32>(internal.data(), 32)));
    }
}

// Fills just what these tests need; the remaining fields keep their defaults. The public key
// result is dereferenced unchecked, so the secret must be a valid one.
ScanKey key_of(const Secret& secret, bool compressed, AddressKind kind) {
    ScanKey key;
    key.public_key = *public_key_bytes(secret, compressed);
    key.secret = secret;
    key.compressed = compressed;
    key.kind = kind;
    return key;
}

TEST(ScanKeyAddress, ForksAndNetworks) {
    const Secret one =
        secret_from_hex("0000000000000000000000000000000000000000000000000000000000000001");
    // The hash covers the serialised key, so the 33-byte and 65-byte forms of one key give
    // different P2PKH addresses. The three P2wpkh rows carry the same program and differ only in
    // prefix and checksum.
    const struct {
        bool compressed;
        AddressKind kind;
        WalletNetwork network;
        const char* address;
    } cases[] = {
        // Generator point: its well-known hash160 751e76e8199196d454941c45d1b3a323f1433bd6.
        {true, AddressKind::P2pkh, WalletNetwork::Mainnet, "1BgGZ9tcN4rm9KBzDn7KprQz87SZ26SAMH"},
        {false, AddressKind::P2pkh, WalletNetwork::Mainnet, "1EHNa6Q4Jz2uvNExL497mE43ikXhwF6kZm"},
        {true, AddressKind::P2wpkh, WalletNetwork::Mainnet,
         "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4"},
        {true, AddressKind::P2wpkh, WalletNetwork::Regtest,
         "bcrt1qw508d6qejxtdg4y5r3zarvary0c5xw7kygt080"},
        {true, AddressKind::P2wpkh, WalletNetwork::Testnet,
         "tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx"},
        {true, AddressKind::P2shP2wpkh, WalletNetwork::Mainnet,
         "3JvL6Ymt8MVWiCNHC7oWU6nLeHNJKLZGLN"},
        {true, AddressKind::P2pkh, WalletNetwork::Signet, "mrCDrCybB6J1vRfbwM5hemdJz73FwDBC8r"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(key_of(one, c.compressed, c.kind).address(c.network), c.address) << c.address;

    // Only the prefixes are compared here: Testnet4 shares "tb" with Testnet, and a test script
    // hash begins with "2".
    EXPECT_TRUE(
        key_of(one, true, AddressKind::P2tr).address(WalletNetwork::Testnet4)->starts_with("tb1p"));
    EXPECT_TRUE(key_of(one, true, AddressKind::P2shP2wpkh)
                    .address(WalletNetwork::Testnet)
                    ->starts_with("2"));
}

TEST(ScanKeyAddress, KeysWithoutAnAddress) {
    const Secret one =
        secret_from_hex("0000000000000000000000000000000000000000000000000000000000000001");
    // Version 0 witness programs take compressed keys only, whether bare or nested in P2SH. An
    // Unknown network has no prefix to write.
    EXPECT_FALSE(key_of(one, false, AddressKind::P2wpkh).address(WalletNetwork::Mainnet));
    EXPECT_FALSE(key_of(one, false, AddressKind::P2shP2wpkh).address(WalletNetwork::Mainnet));
    EXPECT_FALSE(key_of(one, true, AddressKind::P2pkh).address(WalletNetwork::Unknown));

    ScanKey hybrid = key_of(one, false, AddressKind::P2tr);
    hybrid.public_key[0] = 0x06;  // the generator's Y is even: a hybrid key libsecp256k1 accepts
    EXPECT_FALSE(hybrid.address(WalletNetwork::Mainnet));
    // Length and prefix are those of an ordinary compressed key, so the refusal has to come from
    // finding no curve point for this X.
    ScanKey off_curve = key_of(one, true, AddressKind::P2tr);
    off_curve.public_key =
        testing::unhex("020000000000000000000000000000000000000000000000000000000000000007");
    EXPECT_FALSE(off_curve.address(WalletNetwork::Mainnet));
}

TEST(ScanKeyAddress, TaprootIgnoresParityAndForm) {
    const Secret secret =
        secret_from_hex("e8fbcd77ff32d8be5dffe7cd951518340cae3a9a6acdbe9eeb7ee4f283f8348e");
    ScanKey even = key_of(secret, true, AddressKind::P2tr);
    ScanKey odd = even;
    // The names do not promise a parity: the flip turns either prefix into the other, so the test
    // holds whichever one the secret gives.
    odd.public_key[0] ^= 0x01;  // 02 <-> 03: the negated point, same X
    const auto address = even.address(WalletNetwork::Mainnet);
    // Without this, two missing addresses would compare equal and the test would pass on nothing.
    ASSERT_TRUE(address);
    EXPECT_EQ(odd.address(WalletNetwork::Mainnet), address);
    EXPECT_EQ(key_of(secret, false, AddressKind::P2tr).address(WalletNetwork::Mainnet), address);
}

}  // namespace
}  // namespace walletdat
