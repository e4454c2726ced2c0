/*
 * Loads real wallet files of both storage kinds and holds what walletdat::load returns against a
 * table of expected counts, network and version. For the Berkeley DB files a second, lower-level
 * pass over the raw pairs tallies records by type, which covers types that have no count of their
 * own in the table. A folder snapshot taken before the first load and compared after the last
 * shows that names, sizes and modification times stayed as they were. A separate test looks into
 * the descriptors of the SQLite wallet.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "bdb/fixture_files.h"
#include "bdb/reader.h"
#include "records/records.h"
#include "storage/load.h"
#include "storage/temp_folder.h"

namespace {

using walletdat::StorageFormat;
using walletdat::WalletNetwork;

const std::filesystem::path wallets = KESTO_WALLETS_DIR;

// What the folder's README says of each file.
struct RealWallet {
    const char* file;
    StorageFormat storage;
    WalletNetwork network;
    // uncompressed_keys is a part of keys, not an addition to it: 109 keys with 106 uncompressed
    // leave three in compressed form.
    std::size_t keys, uncompressed_keys, crypted_keys, master_keys, descriptors,
        descriptor_crypted_keys;
    std::optional<std::uint32_t> version;
    bool hd_seed;
    // An empty map means that no other type is checked, not that the file holds none.
    std::map<std::string, std::size_t> stored;  // pairs of other types, counted in the storage
};

const RealWallet real_wallets[] = {
    {"bitcoincore-wallet.dat",
     StorageFormat::BerkeleyDb,
     WalletNetwork::Unknown,
     0,
     0,
     201,
     1,
     0,
     0,
     90100,
     false,
     {}},
    {"bitcoincore-0.21.1-wallet.dat",
     StorageFormat::Sqlite,
     WalletNetwork::Mainnet,
     0,
     0,
     0,
     1,
     6,
     6,
     std::nullopt,
     false,
     {}},
    {"bitcoin-0.6-testnet-unencrypted-wallet.dat",
     StorageFormat::BerkeleyDb,
     WalletNetwork::Unknown,
     109,
     106,
     0,
     0,
     0,
     0,
     60004,
     false,
     {{"tx", 11}}},
    {"bitcoin-0.6-testnet-encrypted-wallet.dat",
     StorageFormat::BerkeleyDb,
     WalletNetwork::Unknown,
     0,
     0,
     209,
     1,
     0,
     0,
     60004,
     false,
     {}},
    {"ltc-regtest-plain-wallet.dat",
     StorageFormat::BerkeleyDb,
     WalletNetwork::Unknown,
     69,
     1,
     0,
     0,
     0,
     0,
     210201,
     true,
     {{"cscript", 34}, {"tx", 119}, {"mweb_coin", 8}}},
    {"ltc-regtest-encrypted-wallet.dat",
     StorageFormat::BerkeleyDb,
     WalletNetwork::Unknown,
     0,
     0,
     40,
     1,
     0,
     0,
     210201,
     true,
     {{"cscript", 4}, {"tx", 9}}},
};

std::map<std::string, std::size_t> stored_types(const std::string& path) {
    std::map<std::string, std::size_t> counts;
    auto pairs = walletdat::bdb::read_records(read_file_bytes(path));
    // A failed read gives an empty map, so a type listed in the table then counts 0 and its
    // comparison fails.
    if (!pairs) return counts;
    for (const auto& pair : *pairs) {
        walletdat::records::Cursor key{pair.key};
        // Only the length-prefixed type at the front of the key is read, so records of one type
        // add up whatever follows it. A key without a readable type is passed over.
        auto type = walletdat::records::read_var_bytes(key);
        if (type) ++counts[std::string(type->begin(), type->end())];
    }
    return counts;
}

TEST(RealWallets, EveryFileLoadsWithTheRecordsItsReadmeGives) {
    auto before = folder_state(wallets);
    for (const RealWallet& w : real_wallets) {
        std::string path = (wallets / w.file).string();
        auto file = walletdat::load(path);
        ASSERT_TRUE(file) << w.file << ": " << file.error().display();
        EXPECT_EQ(file->storage, w.storage) << w.file;
        EXPECT_EQ(file->network, w.network) << w.file;
        EXPECT_EQ(file->keys.size(), w.keys) << w.file;
        std::size_t uncompressed = 0;
        // An uncompressed public key has 65 bytes (a prefix and two 32-byte coordinates), a
        // compressed one 33; the comparison adds 1 or 0.
        for (const auto& key : file->keys) uncompressed += key.public_key.size() == 65;
        EXPECT_EQ(uncompressed, w.uncompressed_keys) << w.file;
        EXPECT_EQ(file->crypted_keys.size(), w.crypted_keys) << w.file;
        EXPECT_EQ(file->master_keys.size(), w.master_keys) << w.file;
        EXPECT_EQ(file->descriptors.size(), w.descriptors) << w.file;
        EXPECT_EQ(file->descriptor_crypted_keys.size(), w.descriptor_crypted_keys) << w.file;
        EXPECT_TRUE(file->descriptor_keys.empty()) << w.file;
        EXPECT_EQ(file->version, w.version) << w.file;
        EXPECT_EQ(file->hd_seed_id.has_value(), w.hd_seed) << w.file;
        if (w.storage == StorageFormat::BerkeleyDb) {
            auto stored = stored_types(path);
            for (const auto& [type, count] : w.stored)
                EXPECT_EQ(stored[type], count) << w.file << " " << type;
        }
    }
    EXPECT_EQ(folder_state(wallets), before)
        << "reading changed or created files beside the wallets";
}

TEST(RealWallets, TheDescriptorWalletKeepsItsRanges) {
    std::string path = (wallets / "bitcoincore-0.21.1-wallet.dat").string();
    auto file = walletdat::load(path);
    ASSERT_TRUE(file) << file.error().display();
    for (const auto& descriptor : file->descriptors) {
        EXPECT_EQ(descriptor.range_end, 1000) << descriptor.descriptor;
        EXPECT_EQ(descriptor.next_index, 0) << descriptor.descriptor;
        EXPECT_NE(descriptor.descriptor.find("xpub"), std::string::npos) << descriptor.descriptor;
        // A descriptor's checksum is eight characters after a '#', which puts the '#' ninth from
        // the end.
        EXPECT_EQ(descriptor.descriptor[descriptor.descriptor.size() - 9], '#')
            << descriptor.descriptor;
    }
}

}  // namespace
