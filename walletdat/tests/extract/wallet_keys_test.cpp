/*
 * Checks how the records of a wallet file become the list of keys to search, each with its secret
 * and address kind. The Wallet builder chains calls that add plain, encrypted and descriptor
 * records. The file then goes through extract, which yields the private descriptors, or through
 * wallet_keys, which also counts and derives the keys. Much of what is tested is order: a missing
 * passphrase or too high a count must be reported before any key is decrypted or derived. Damage
 * is therefore planted in records that should not be reached, where reading them would change the
 * error.
 */
#include "extract/wallet_keys.h"

#include <gtest/gtest.h>

#include <atomic>

#include "common/encoding/hex.h"
#include "descriptor/convert.h"
#include "descriptor/tokens.h"
#include "key_fixtures.h"
#include "keys/unlock.h"
#include "storage/load.h"

namespace walletdat {
namespace {

using testing::der_key;
using testing::encrypt_master_key;
using testing::encrypt_secret;
using testing::secret_from_hex;
using testing::text_bytes;
using testing::unhex;

// The master key shared by the contrived wallets: the encrypted records are made with it, and
// master_key() stores it encrypted under the passphrase.
const MasterKey master =
    secret_from_hex("567b3e7c99a1b05391364c77e18936685ad31a2cab478015712b8d8bd99f6f8c");

// A secret made of one repeated byte (1 to 255 are all valid keys).
Secret secret_of(std::uint8_t byte) {
    Secret secret;
    for (std::size_t i = 0; i < 32; ++i) secret[i] = byte;
    return secret;
}

Bytes public_key_of(std::uint8_t byte, bool compressed = true) {
    return *public_key_bytes(secret_of(byte), compressed);
}

// An extended key whose secret is the key of `byte`, as a descriptor wallet keeps one.
bip32::ExtendedPrivKey extended_key_of(std::uint8_t byte) {
    bip32::ExtendedPrivKey key;
    key.secret = secret_of(byte);
    // One differing byte in the chain code is enough; together with the secret it gives each byte
    // value its own xpub.
    key.chain_code[0] = byte;
    return key;
}

// A contrived wallet file whose passphrase is "right".
struct Wallet {
    WalletFile file;

    Wallet& plain(std::uint8_t byte, bool compressed = true) {
        // A plain record keeps the secret in the encoding der_key makes, not as 32 bare bytes.
        const auto der = der_key(secret_of(byte));
        file.keys.push_back(
            {public_key_of(byte, compressed), kesto::SecureBytes(der.begin(), der.end())});
        return *this;
    }
    Wallet& crypted(std::uint8_t byte, bool compressed = true) {
        const Bytes public_key = public_key_of(byte, compressed);
        // The encryption takes the public key as well as the master key, so a record can be
        // spoiled by changing its public key alone.
        file.crypted_keys.push_back(
            {public_key, encrypt_secret(master, secret_of(byte), public_key)});
        return *this;
    }
    Wallet& master_key() {
        const Bytes salt = unhex("0102030405060708");
        // The salt and the count 3 go into both the encryption and the record; if they differed,
        // "right" would not unlock the wallet.
        file.master_keys.push_back({encrypt_master_key("right", salt, 3, master), salt, 0, 3});
        return *this;
    }
    // A descriptor of the key, with its key record plain or encrypted.
    Wallet& descriptor(const std::string& text, std::uint8_t byte, bool encrypted) {
        DescriptorRecord record;
        record.descriptor = text;
        // The id ties the descriptor to its key record. It is the descriptor's position counted
        // from 1, taken before the record is added, so ids stay distinct up to 255 descriptors.
        record.id[0] = static_cast<std::uint8_t>(file.descriptors.size() + 1);
        file.descriptors.push_back(record);
        const Bytes public_key = public_key_of(byte);
        if (encrypted) {
            file.descriptor_crypted_keys.push_back(
                {record.id, public_key, encrypt_secret(master, secret_of(byte), public_key)});
        } else {
            const auto der = der_key(secret_of(byte));
            file.descriptor_keys.push_back(
                {record.id, public_key, kesto::SecureBytes(der.begin(), der.end())});
        }
        return *this;
    }
    // wpkh(XPUB/0/*) of the extended key of `byte`, with its key record, `used` children used.
    Wallet& wildcard(std::uint8_t byte, std::int32_t used) {
        DescriptorRecord record;
        record.descriptor = "wpkh(" + extended_key_of(byte).to_xpub_string() + "/0/*)";
        const std::size_t number = file.descriptors.size() + 1;
        // The position is spread over two bytes, low byte first: descriptor 300 would get 0x2c and
        // then 0x01.
        record.id[0] = static_cast<std::uint8_t>(number);
        record.id[1] = static_cast<std::uint8_t>(number >> 8);
        record.range_end = used;
        file.descriptors.push_back(record);
        const auto der = der_key(secret_of(byte));
        file.descriptor_keys.push_back(
            {record.id, public_key_of(byte), kesto::SecureBytes(der.begin(), der.end())});
        return *this;
    }
};

error::Result<WalletKeys> keys_of(const WalletFile& file,
                                  std::optional<std::string_view> passphrase = {}) {
    // No passphrase stays distinct from an empty one: bytes is filled only if the caller gave a
    // passphrase. The gap is 5 throughout, which the counts in the tests build on.
    std::optional<ByteView> bytes;
    if (passphrase) bytes = text_bytes(*passphrase);
    return wallet_keys(file, bytes, 5);
}

// Encrypted key records x master key records x passphrase.
TEST(WalletKeys, PassphraseRules) {
    enum Records { none, legacy_crypted, descriptor_crypted };
    struct Case {
        Records encrypted;
        bool master;
        std::optional<std::string_view> passphrase;
        std::optional<error::Error> failure;
    };
    // A passphrase is checked whenever there is a master key, even if nothing is encrypted with
    // it, but it is demanded only if encrypted records exist. Without a passphrase the answer is
    // Encrypted even when the master key is missing too; that damage is reported only once a
    // passphrase is given.
    const Case cases[] = {
        {legacy_crypted, true, "right", std::nullopt},
        {legacy_crypted, true, "wrong", error::Error::WrongPassphrase()},
        {legacy_crypted, true, std::nullopt, error::Error::Encrypted()},
        {legacy_crypted, false, "right", error::Error::Corrupt("encrypted keys but no master key")},
        {legacy_crypted, false, std::nullopt, error::Error::Encrypted()},
        {descriptor_crypted, true, "right", std::nullopt},
        {descriptor_crypted, true, "wrong", error::Error::WrongPassphrase()},
        {descriptor_crypted, true, std::nullopt, error::Error::Encrypted()},
        {none, true, "right", std::nullopt},
        {none, true, "wrong", error::Error::WrongPassphrase()},
        {none, true, std::nullopt, std::nullopt},
        {none, false, "anything", std::nullopt},
        {none, false, std::nullopt, std::nullopt},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        Wallet wallet;
        wallet.plain(1);
        if (c.master) wallet.master_key();
        if (c.encrypted == legacy_crypted) wallet.crypted(2);
        if (c.encrypted == descriptor_crypted)
            wallet.descriptor("wpkh(" + kesto::hex_encode(public_key_of(3)) + ")", 3, true);
        const auto keys = keys_of(wallet.file, c.passphrase);
        if (!c.failure) {
            ASSERT_TRUE(keys) << keys.error().display();
            // The compressed plain key gives three entries: P2PKH, P2SH-P2WPKH and P2WPKH. An
            // encrypted legacy key adds three more, 6 in all, while the wpkh descriptor adds just
            // one, 4 in all.
            EXPECT_EQ(keys->keys.size(),
                      c.encrypted == none ? 3u : 4u + 2 * (c.encrypted == legacy_crypted));
            continue;
        }
        ASSERT_FALSE(keys);
        EXPECT_EQ(keys.error(), *c.failure);
    }
}

TEST(WalletKeys, WithoutThePassphraseNoKeyIsRead) {
    Wallet wallet;
    wallet.plain(1).master_key().crypted(2);
    // Seven bytes can't be a private key, so reading this plain record would fail. The first call
    // must stop before that; the second, with the passphrase, must run into it.
    wallet.file.keys.front().private_key.resize(7);
    EXPECT_EQ(keys_of(wallet.file).error(), error::Error::Encrypted());
    EXPECT_EQ(keys_of(wallet.file, "right").error(),
              error::Error::Corrupt("private key encoding is malformed"));
}

TEST(WalletKeys, AKeyStoredPlainAndEncryptedIsTakenOnceFromThePlainRecord) {
    Wallet wallet;
    wallet.master_key().plain(1).crypted(2).crypted(1).plain(2, false);
    // Were the repeated record read, its damage would fail the file.
    wallet.file.crypted_keys.back().encrypted_secret[0] ^= 1;
    const auto keys = keys_of(wallet.file, "right");
    ASSERT_TRUE(keys) << keys.error().display();
    // Plain records are listed before encrypted ones, whatever order they were added in. Key 1
    // therefore comes from its plain record, and its encrypted copy adds nothing. The uncompressed
    // key 2 has only a P2PKH entry, as segwit outputs need compressed keys.
    std::vector<std::pair<Bytes, AddressKind>> listed;
    for (const ScanKey& key : keys->keys) listed.emplace_back(key.public_key, key.kind);
    const std::vector<std::pair<Bytes, AddressKind>> expected = {
        {public_key_of(1), AddressKind::P2pkh},  {public_key_of(1), AddressKind::P2shP2wpkh},
        {public_key_of(1), AddressKind::P2wpkh}, {public_key_of(2, false), AddressKind::P2pkh},
        {public_key_of(2), AddressKind::P2pkh},  {public_key_of(2), AddressKind::P2shP2wpkh},
        {public_key_of(2), AddressKind::P2wpkh},
    };
    EXPECT_EQ(listed, expected) << "the compressed and uncompressed forms of a key are two keys";
    // Entry 3 is the uncompressed form of key 2; it carries the same secret as the compressed form
    // after it.
    EXPECT_EQ(keys->keys[3].secret, secret_of(2));
}

TEST(WalletKeys, DamagedKeysFailTheWholeFile) {
    struct Case {
        const char* name;
        void (*damage)(Wallet&);
        const char* reason;
    };
    // Each case spoils one record of a wallet that otherwise opens with "right" and also holds a
    // good plain key.
    const Case cases[] = {
        {"plain key of another public key",
         [](Wallet& w) { w.file.keys.back().public_key = public_key_of(9); },
         "a private key does not match its public key"},
        {"descriptor key of another public key",
         [](Wallet& w) {
             w.descriptor("pkh(" + kesto::hex_encode(public_key_of(4)) + ")", 4, false);
             // The descriptor's text still names key 4; only its key record now claims key 5.
             w.file.descriptor_keys.back().public_key = public_key_of(5);
         },
         "a private key does not match its public key"},
        {"malformed plain key", [](Wallet& w) { w.file.keys.back().private_key.resize(31); },
         "private key encoding is malformed"},
        {"encrypted key of another public key",
         [](Wallet& w) {
             // Key 6 stays intact and the second record is the spoiled one, so testing the master
             // key against the first encrypted key alone would miss it.
             w.crypted(6).crypted(7);
             w.file.crypted_keys.back().public_key = public_key_of(8);
         },
         "an encrypted key does not decrypt with the wallet's master key"},
    };
    for (const Case& c : cases) {
        Wallet wallet;
        wallet.master_key().plain(1);
        c.damage(wallet);
        const auto keys = keys_of(wallet.file, "right");
        ASSERT_FALSE(keys) << c.name;
        // One bad key refuses the file outright; no shorter list of the good keys is returned.
        EXPECT_EQ(keys.error(), error::Error::Corrupt(c.reason)) << c.name;
    }
}

TEST(WalletKeys, NetworkResolution) {
    struct Case {
        WalletNetwork recorded;
        std::map<std::string, std::string> address_book;
        std::vector<std::string> descriptors;
        WalletNetwork expected;
    };
    // A recorded network wins over all else. Without one, an address in the address book decides,
    // then a tpub in any descriptor, and mainnet is the fallback. The match on tpub is
    // case-sensitive: "TPUB" leaves the wallet on mainnet. In the bcrt1 case the address outranks
    // the tpub, which would have given testnet.
    const Case cases[] = {
        {WalletNetwork::Unknown,
         {},
         {"wpkh(xpub)", "pkh([d34db33f/44h]tpubD6Nz/0/*)"},
         WalletNetwork::Testnet},
        {WalletNetwork::Unknown, {}, {"wpkh(xpub/0/*)"}, WalletNetwork::Mainnet},
        {WalletNetwork::Unknown, {}, {}, WalletNetwork::Mainnet},
        {WalletNetwork::Unknown, {}, {"wpkh(TPUB)"}, WalletNetwork::Mainnet},
        {WalletNetwork::Unknown, {{"bcrt1qx", ""}}, {"wpkh(tpub)"}, WalletNetwork::Regtest},
        {WalletNetwork::Mainnet, {}, {"wpkh(tpub)"}, WalletNetwork::Mainnet},
        {WalletNetwork::Regtest, {}, {}, WalletNetwork::Regtest},
        {WalletNetwork::Signet, {}, {}, WalletNetwork::Signet},
    };
    for (const Case& c : cases) {
        Wallet wallet;
        wallet.plain(1);
        wallet.file.network = c.recorded;
        wallet.file.names = c.address_book;
        // These descriptors have no key records and serve only as text for finding the network;
        // they don't make the extraction fail.
        for (const auto& text : c.descriptors) wallet.file.descriptors.push_back({text});
        const auto keys = keys_of(wallet.file);
        ASSERT_TRUE(keys) << keys.error().display();
        EXPECT_EQ(keys->network, c.expected) << ::testing::PrintToString(c.descriptors);
        // info.network stays Unknown when the network was merely inferred from descriptors or the
        // fallback, whereas keys->network always holds the one in use.
        EXPECT_EQ(keys->info.network, c.recorded == WalletNetwork::Unknown && c.address_book.empty()
                                          ? WalletNetwork::Unknown
                                          : keys->network);
    }
}

// A small file can hold many descriptors that each derive up to 200,000 keys. Past a million
// keys the file is refused, counted before a key is derived: the test derives none.
TEST(WalletKeys, KeysThatWouldPassAMillionAreRefusedBeforeAnyIsDerived) {
    // A used range of 99,999 and the gap would make 100,004 children, but each chain is held to
    // 100,000. Five descriptors with two chains each thus give 5 x 2 x 100,000 = 1,000,000.
    Wallet five_wide;
    // With the gap of 5: 100,000 children on chain 0 and on chain 1 of each.
    for (std::uint8_t byte = 1; byte <= 5; ++byte) five_wide.wildcard(byte, 99'999);
    const auto extracted = extract(five_wide.file, std::nullopt);
    ASSERT_TRUE(extracted) << extracted.error().display();
    // The count is asked of the extracted wallet directly, as wallet_keys would go on to derive
    // the keys.
    EXPECT_EQ(extracted->scan_key_count(5), max_scan_keys);

    Wallet one_more = five_wide;
    // An uncompressed key has one address, so this passes the limit by exactly one.
    one_more.plain(9, false);
    Wallet many;
    // The same chain 250 times, 4,005 children each, and its sibling chain once.
    for (int i = 0; i < 250; ++i) many.wildcard(7, 4'000);
    // Repeated descriptors are each counted, while the sibling chain they share is added once: 250
    // + 1 chains of 4,005 children make 1,005,255.
    const std::pair<const Wallet*, std::uint64_t> cases[] = {
        {&one_more, 1'000'001},
        {&many, 251 * 4'005},
    };
    for (const auto& [wallet, count] : cases) {
        const auto keys = keys_of(wallet->file);
        ASSERT_FALSE(keys);
        EXPECT_EQ(keys.error(), error::Error::TooManyAddresses(count));
    }
    // Too many to sweep is no unsupported format.
    const error::Error refused = error::Error::TooManyAddresses(1'000'001);
    EXPECT_EQ(refused.display(), "This wallet has 1000001 addresses, more than can be swept here.");
    EXPECT_EQ(refused.code(), "tooManyAddresses");
}

// The caller's bound is met by the count alone: legacy keys are counted from their public
// keys before any is decrypted (so a damaged one isn't even found), descriptors before any
// child is derived; at the bound itself the keys come.
TEST(WalletKeys, TheCallersBoundRefusesBeforeDecryptingOrDeriving) {
    Wallet legacy;
    legacy.master_key().crypted(1).crypted(2, false).crypted(1);
    legacy.file.crypted_keys.back().encrypted_secret[0] ^= 1;  // a damaged duplicate
    legacy.crypted(3);
    Wallet descriptors;
    descriptors.wildcard(4, 10);  // 15 children on chain 0 and 15 on chain 1 at a gap of 5
    const struct {
        // The legacy wallet counts 3 for key 1, 1 for the uncompressed key 2, nothing for the
        // repeated key 1 and 3 for key 3, which makes 7.
        const Wallet* wallet;
        std::uint64_t count;
    } cases[] = {{&legacy, 7}, {&descriptors, 30}};
    for (const auto& c : cases) {
        // The bound is one below the count, and the passphrase is wrong on purpose: were the
        // legacy wallet unlocked before counting, the error would be WrongPassphrase.
        const auto refused =
            wallet_keys(c.wallet->file, text_bytes("wrong"), 5, {StopToken(), c.count - 1});
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), error::Error::TooManyAddresses(c.count));
    }
    // The same descriptors with the bound at exactly 30 are let through; their key record is
    // plain, so no passphrase is needed.
    const auto fits = wallet_keys(descriptors.file, std::nullopt, 5, {StopToken(), 30});
    ASSERT_TRUE(fits) << fits.error().display();
    EXPECT_EQ(fits->keys.size(), 30u);
}

// Litecoin Core 0.21 keeps a key of its MWEB keychain (metadata path "x/N") beside the HD keys
// of a legacy wallet. Coins to it are never paid to an address kind searched here, so it is
// neither searched nor counted against the bound: the node's file of 40 keys, 12 of them the
// MWEB keychain's, gives 84 addresses, counted before any key is decrypted.
TEST(WalletKeys, KeysOfTheMwebKeychainAreNeitherSearchedNorCounted) {
    auto wallet = load((testing::real_wallets() / "ltc-regtest-encrypted-wallet.dat").string());
    ASSERT_TRUE(wallet) << wallet.error().display();
    // The 28 keys outside the MWEB keychain have three addresses each, 84 in all, so a bound of 83
    // is the highest that still refuses. The wrong passphrase again shows that counting comes
    // first.
    const auto refused = wallet_keys(*wallet, text_bytes("wrong"), 20, {StopToken(), 83});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), error::Error::TooManyAddresses(84));
    const auto fits = wallet_keys(*wallet, text_bytes("dwc-fixture-pass"), 20, {StopToken(), 84});
    ASSERT_TRUE(fits) << fits.error().display();
    EXPECT_EQ(fits->keys.size(), 84u);
    std::size_t mweb_paths = 0;
    for (const auto& [public_key, path] : wallet->key_paths) {
        if (!is_mweb_keychain_path(path)) continue;
        ++mweb_paths;
        for (const ScanKey& key : fits->keys) EXPECT_NE(key.public_key, public_key) << path;
    }
    // Without this count, a file whose paths were not recognized would skip the loop's checks and
    // pass.
    EXPECT_EQ(mweb_paths, 12u);
}

// Descriptor records that share one id share its keys: each is privatized from the one
// ring the id's key records make, however many records name it.
TEST(WalletKeys, DescriptorsSharingAnIdEachFindTheIdsKeys) {
    Wallet wallet;
    for (std::uint8_t byte = 1; byte <= 3; ++byte) wallet.wildcard(byte, 0);
    // The builder gave each descriptor its own id. Moving the descriptors and their key records to
    // the first one's id puts all three keys into a single ring.
    for (auto& record : wallet.file.descriptors) record.id = wallet.file.descriptors[0].id;
    for (auto& key : wallet.file.descriptor_keys) key.descriptor_id = wallet.file.descriptors[0].id;
    const auto extracted = extract(wallet.file, std::nullopt);
    ASSERT_TRUE(extracted) << extracted.error().display();
    ASSERT_EQ(extracted->descriptors.size(), 3u);
    for (const auto& descriptor : extracted->descriptors) {
        // Although the ring holds three keys, each descriptor takes only the one its own xpub
        // names.
        ASSERT_EQ(descriptor.extended_keys.size(), 1u);
        EXPECT_TRUE(descriptor.private_text.has_value());
    }
    EXPECT_EQ(extracted->descriptors[2].extended_keys[0].secret, secret_of(3));
}

// A stop asked for ends the extraction at its next key.
TEST(WalletKeys, AStopEndsTheWorkWithCancelled) {
    Wallet wallet;
    wallet.plain(1).wildcard(4, 10);
    // The stop is set before the call, so the result doesn't depend on timing.
    std::atomic<bool> stop{true};
    const auto keys = wallet_keys(wallet.file, std::nullopt, 5, {StopToken(stop), std::nullopt});
    ASSERT_FALSE(keys);
    EXPECT_EQ(keys.error(), error::Error::Cancelled());
}

TEST(WalletKeys, ThePrivateFormOfADescriptorIsForTheResolvedNetwork) {
    const std::string key_text = kesto::hex_encode(public_key_of(3));
    for (const bool test_network : {false, true}) {
        Wallet wallet;
        wallet.master_key().descriptor("wpkh(" + key_text + ")", 3, true);
        // The tpub in a second descriptor moves the whole wallet to testnet, which must change how
        // the first descriptor's WIF is written, though its own text names no network.
        if (test_network) wallet.file.descriptors.push_back({"pkh(tpubD6Nz/0/*)"});
        const auto extracted = extract(wallet.file, text_bytes("right"));
        ASSERT_TRUE(extracted) << extracted.error().display();
        ASSERT_TRUE(extracted->descriptors[0].private_text);
        const std::string wif(encode_wif(secret_of(3), true, test_network).view());
        // descriptor_body takes the checksum off, so the comparison is about the key text alone.
        EXPECT_EQ(descriptor::descriptor_body(extracted->descriptors[0].private_text->view()),
                  "wpkh(" + wif + ")");
        ASSERT_EQ(extracted->descriptors[0].plain_keys.size(), 1u);
        EXPECT_EQ(extracted->descriptors[0].plain_keys[0].secret, secret_of(3));
    }
}

TEST(WalletKeys, DescriptorKeysAndSkipsCarryTheirPublicTexts) {
    const std::string wif(encode_wif(secret_of(4), true, false).view());
    Wallet wallet;
    wallet.descriptor("pkh(" + kesto::hex_encode(public_key_of(3)) + ")", 3, false);
    // Neither of these two descriptors has a key record. The multi holds a WIF of its own but is
    // skipped for its form, the wpkh for want of a private key; neither fails the file.
    wallet.file.descriptors.push_back(
        {"sh(multi(1," + wif + "," + kesto::hex_encode(public_key_of(5)) + "))"});
    wallet.file.descriptors.push_back({"wpkh(" + kesto::hex_encode(public_key_of(6)) + ")"});
    const auto keys = keys_of(wallet.file);
    ASSERT_TRUE(keys) << keys.error().display();
    ASSERT_EQ(keys->keys.size(), 1u);
    // The index points back to the descriptor the key was derived from, here the first and only
    // one that can be searched.
    EXPECT_EQ(keys->keys[0].descriptor, 0u);
    EXPECT_EQ(keys->keys[0].kind, AddressKind::P2pkh);
    EXPECT_EQ(keys->keys[0].secret, secret_of(3));
    std::vector<std::string> skipped;
    for (const SkippedDescriptor& skip : keys->skipped)
        skipped.push_back(skip.public_text + ": " + skip.reason);
    const std::vector<std::string> expected = {
        descriptor::publicize(wallet.file.descriptors[1].descriptor) +
            ": only pkh, wpkh, sh(wpkh) and key-path tr descriptors are derived",
        descriptor::publicize(wallet.file.descriptors[2].descriptor) +
            ": no private key in the wallet",
    };
    EXPECT_EQ(skipped, expected);
    EXPECT_EQ(keys->skipped.at(0).public_text.find(wif), std::string::npos)
        << "no secret in a skipped text";
}

}  // namespace
}  // namespace walletdat
