/*
 * Checks how a loaded wallet is condensed into a WalletInfo. guess_network is tested alone on
 * address lists, then build_info on records put together by hand, where each expected field can be
 * traced to its source, and finally on real files that go through load first. The hand-made cases
 * fix the rules for merging, counting and encryption; the real files show that these hold on whole
 * wallets.
 */
#include "summary/summary.h"

#include <gtest/gtest.h>

#include "descriptor/checksum.h"
#include "descriptor/descriptor_fixtures.h"
#include "storage/load.h"

namespace walletdat {
namespace {

// Makes entries that have an address but neither name nor purpose, so the address alone can decide
// the vote.
std::vector<AddressEntry> book(std::initializer_list<const char*> addresses) {
    std::vector<AddressEntry> out;
    for (const char* address : addresses) out.push_back({address, std::nullopt, std::nullopt});
    return out;
}

// Each address votes by its prefix and the larger count wins; "xyz" and the empty string give no
// vote. A tie goes to Mainnet before Testnet, as in the list with three votes for each, and to
// Regtest before Testnet. "BC1Q", "2abc" and "Qabc" are one vote against two, hence Testnet.
// Bech32 prefixes count in capitals too: without its vote, "LTC1QABC" would leave "tb1q" to win.
// For Base58 addresses case matters, so "mabc" and "Mabc" differ.
TEST(GuessNetwork, AddressBookVotes) {
    const struct {
        std::vector<AddressEntry> book;
        WalletNetwork network;
    } cases[] = {
        {book({}), WalletNetwork::Unknown},
        {book({"xyz", ""}), WalletNetwork::Unknown},
        {book({"ltc1qabc", "tltc1qabc"}), WalletNetwork::Mainnet},
        {book({"tltc1qabc"}), WalletNetwork::Testnet},
        {book({"bcrt1qabc"}), WalletNetwork::Regtest},
        {book({"rltc1qabc", "tb1qabc"}), WalletNetwork::Regtest},
        {book({"LTC1QABC", "tb1q"}), WalletNetwork::Mainnet},
        {book({"mabc"}), WalletNetwork::Testnet},
        {book({"Mabc"}), WalletNetwork::Mainnet},
        {book({"BC1Q", "2abc", "Qabc"}), WalletNetwork::Testnet},
        {book({"ltcmweb1abc", "tmweb1abc"}), WalletNetwork::Mainnet},
        {book({"1abc", "3abc", "Labc", "nabc", "tmweb1", "2x"}), WalletNetwork::Mainnet},
        {book({"1abc", "nabc", "2x"}), WalletNetwork::Testnet},
    };
    for (const auto& c : cases) {
        std::string addresses;
        for (const auto& entry : c.book) addresses += entry.address + " ";
        EXPECT_EQ(guess_network(c.book), c.network) << addresses;
    }
}

TEST(BuildInfo, SummarisesTheRecords) {
    const auto key = testing::account(84);
    // The three descriptors cover the ways to have keys: id 1 has a plain key record, id 3 an
    // encrypted one and id 2 none.
    WalletFile wallet;
    DescriptorRecord with_keys{"wpkh(" + std::string(key.to_base58().view()) + "/0/*)#00000000",
                               DescriptorId{1},
                               1700000000,
                               5,
                               0,
                               1000};
    DescriptorRecord without_keys{
        "pkh(" + key.to_xpub_string() + ")", DescriptorId{2}, 7, -1, 2, 3};
    DescriptorRecord crypted_keys{"tr(" + key.to_xpub_string() + ")", DescriptorId{3}, 0, 0, 0, 0};
    wallet.descriptors = {with_keys, without_keys, crypted_keys};
    // The same public key is used in the three key records, so that the count can show duplicates
    // being merged. The encrypted record is also the one thing here that makes the wallet count as
    // encrypted, as there is no master key.
    wallet.descriptor_keys.push_back({DescriptorId{1}, {0x02}, {}});
    wallet.descriptor_crypted_keys.push_back({DescriptorId{3}, {0x02}, {1}});
    wallet.keys.push_back({{0x02}, {}});
    // "bc1qa" has both a name and a purpose, "bc1qb" only a name and "bc1qc" only a purpose, so
    // the address book has to be the union of the two maps.
    wallet.names = {{"bc1qb", "second"}, {"Bz", "capital"}, {"bc1qa", ""}};
    wallet.purposes = {{"bc1qa", "receive"}, {"bc1qc", "send"}};
    wallet.hd_seed_id = SeedId{0xAB, 0x01};
    wallet.version = 169900;
    wallet.minversion = 139900;
    wallet.storage = StorageFormat::Sqlite;
    wallet.network = WalletNetwork::Signet;

    const WalletInfo info = build_info(wallet);
    ASSERT_EQ(info.descriptors.size(), 3u);
    // The key is put in as to_base58 gives it and must come out as to_xpub_string gives it. As the
    // text changes, the checksum is computed anew and the old #00000000 does not survive.
    EXPECT_EQ(
        info.descriptors[0],
        (DescriptorInfo{descriptor::descriptor_checksum("wpkh(" + key.to_xpub_string() + "/0/*)"),
                        1700000000, 5, 0, 1000, true}));
    // A descriptor that already has the public form passes through unchanged, without gaining a
    // checksum, and the index of -1 is kept as it is.
    EXPECT_EQ(info.descriptors[1], (DescriptorInfo{without_keys.descriptor, 7, -1, 2, 3, false}));
    EXPECT_TRUE(info.descriptors[2].has_keys);

    // The order is by byte value, which puts the capital "B" before the small "b". An empty name
    // stays an empty string, distinct from nullopt for an address that has no name record.
    const std::vector<AddressEntry> expected_book{
        {"Bz", "capital", std::nullopt},
        {"bc1qa", "", "receive"},
        {"bc1qb", "second", std::nullopt},
        {"bc1qc", std::nullopt, "send"},
    };
    EXPECT_EQ(info.address_book, expected_book);
    // The id is written in its stored byte order, two digits a byte; the bytes not given in the
    // initialiser are zero.
    EXPECT_EQ(info.hd_seed_id, "ab01000000000000000000000000000000000000");
    EXPECT_EQ(info.version, 169900u);
    EXPECT_EQ(info.minversion, 139900u);
    EXPECT_EQ(info.key_count, 1u);  // the three records hold one key
    EXPECT_TRUE(info.descriptor_wallet);
    EXPECT_TRUE(info.encrypted);
    EXPECT_EQ(info.storage, StorageFormat::Sqlite);
    EXPECT_EQ(info.network, WalletNetwork::Signet);  // the file's own network wins over the votes
}

// A key stored plain and encrypted, or under two descriptors, is one key.
TEST(BuildInfo, TheKeyCountCountsDistinctKeys) {
    const Bytes a(33, 2);
    // Differs from a in content but not in length, so the keys must be told apart by their bytes.
    const Bytes b = [] {
        Bytes key(33, 3);
        key[1] = 9;
        return key;
    }();
    WalletFile wallet;
    wallet.keys.push_back({a, {}});
    wallet.crypted_keys.push_back({a, {}});
    DescriptorId first{};
    DescriptorId second{};
    // One changed byte makes the two ids distinct, so b is truly stored under two descriptors.
    // Five records then hold two keys.
    second[0] = 1;
    wallet.descriptor_keys.push_back({first, b, {}});
    wallet.descriptor_crypted_keys.push_back({second, b, {}});
    wallet.descriptor_keys.push_back({second, b, {}});
    EXPECT_EQ(build_info(wallet).key_count, 2u);
}

TEST(BuildInfo, EmptyFileAndEncryptionFlags) {
    WalletFile wallet;
    WalletInfo info = build_info(wallet);
    EXPECT_FALSE(info.descriptor_wallet);
    EXPECT_FALSE(info.encrypted);
    EXPECT_FALSE(info.hd_seed_id);
    EXPECT_EQ(info.key_count, 0u);
    EXPECT_EQ(info.network, WalletNetwork::Unknown);

    // Either a master key or an encrypted key is enough for the encrypted flag. The master keys
    // are cleared before the encrypted key is added, so each is seen to work alone.
    wallet.master_keys.push_back({});
    EXPECT_TRUE(build_info(wallet).encrypted);
    wallet.master_keys.clear();
    wallet.crypted_keys.push_back({});
    // The file's own network is still Unknown here, so the vote of this one address decides.
    wallet.names = {{"tb1qx", "a"}};
    info = build_info(wallet);
    EXPECT_TRUE(info.encrypted);
    EXPECT_EQ(info.network, WalletNetwork::Testnet);
}

TEST(BuildInfo, RealWallets) {
    // The Berkeley DB files do not name their network, so the value expected for them comes from
    // the address votes; the SQLite file carries its own. For encrypted wallets the key count
    // comes from the encrypted records, such as 201 for bitcoincore-wallet.dat.
    const struct {
        const char* file;
        WalletNetwork network;
        std::uint64_t keys;
        bool encrypted;
        bool descriptors;
        StorageFormat storage;
        // Scripts beside the keys' own: the Litecoin files' 34 and 4 "cscript" records are
        // all nested SegWit programs of their keys.
        std::uint64_t scripts;
    } cases[] = {
        {"ltc-regtest-plain-wallet.dat", WalletNetwork::Regtest, 69, false, false,
         StorageFormat::BerkeleyDb, 0},
        {"ltc-regtest-encrypted-wallet.dat", WalletNetwork::Regtest, 40, true, false,
         StorageFormat::BerkeleyDb, 0},
        {"bitcoincore-wallet.dat", WalletNetwork::Mainnet, 201, true, false,
         StorageFormat::BerkeleyDb, 0},
        // Its six descriptors share one master key.
        {"bitcoincore-0.21.1-wallet.dat", WalletNetwork::Mainnet, 1, true, true,
         StorageFormat::Sqlite, 0},
        {"bitcoin-0.6-testnet-unencrypted-wallet.dat", WalletNetwork::Testnet, 109, false, false,
         StorageFormat::BerkeleyDb, 0},
    };
    for (const auto& c : cases) {
        const auto wallet = load((testing::real_wallets() / c.file).string());
        ASSERT_TRUE(wallet) << c.file;
        const WalletInfo info = build_info(*wallet);
        EXPECT_EQ(info.network, c.network) << c.file;
        EXPECT_EQ(info.key_count, c.keys) << c.file;
        EXPECT_EQ(info.encrypted, c.encrypted) << c.file;
        EXPECT_EQ(info.descriptor_wallet, c.descriptors) << c.file;
        EXPECT_EQ(info.storage, c.storage) << c.file;
        EXPECT_EQ(info.script_count, c.scripts) << c.file;
        // Strictly less, so the book must be sorted and free of repeated addresses. Starting at 1
        // gives each entry a predecessor and makes no comparison for a book of none or one.
        for (std::size_t i = 1; i < info.address_book.size(); ++i)
            EXPECT_LT(info.address_book[i - 1].address, info.address_book[i].address);
    }
}

// Litecoin Core keeps a script behind each key's nested SegWit address, and one for the 2-of-2
// multisig added to this file (its dumpwallet lists 15 with script=1): only the multisig's
// coins are left behind by a sweep of the keys.
TEST(BuildInfo, OnlyScriptsBesideTheKeysOwnAreCounted) {
    const auto wallet =
        load((testing::real_wallets() / "ltc-regtest-multisig-wallet.dat").string());
    ASSERT_TRUE(wallet);
    // Exactly 1 shows both sides of the rule: the scripts that follow from the keys are left out,
    // and the multisig is not lost with them.
    EXPECT_EQ(build_info(*wallet).script_count, 1u);
}

}  // namespace
}  // namespace walletdat
