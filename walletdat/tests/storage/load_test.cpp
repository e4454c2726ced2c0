#include "storage/load.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "bdb/fixture_files.h"
#include "bdb/image_builder.h"
#include "storage/temp_folder.h"

namespace {

using walletdat::load;
using walletdat::StorageFormat;
using walletdat::WalletFile;
using walletdat::WalletNetwork;
using walletdat::error::Error;
using Bytes = std::vector<std::uint8_t>;

void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(LoadPaths, AFolderMeansTheWalletDatInsideIt) {
    TempFolder folder;
    write_file(folder.file("wallet.dat"), generated_file("standard-le-4096.dat"));
    auto from_folder = load(folder.path().string());
    ASSERT_TRUE(from_folder) << from_folder.error().display();
    auto from_file = load(folder.file("wallet.dat"));
    ASSERT_TRUE(from_file);
    EXPECT_TRUE(*from_folder == *from_file);
    auto with_slash = load(folder.path().string() + "/");
    EXPECT_TRUE(with_slash);
}

TEST(LoadPaths, WhatCantBeOpenedOrIsNoWalletIsRefused) {
    TempFolder folder;
    std::filesystem::create_directory(folder.file("empty"));
    write_file(folder.file("zero"), {});
    write_file(folder.file("fifteen"), Bytes(15, 0));
    Bytes sixteen(16, 0);
    write_file(folder.file("sixteen"), sixteen);
    sixteen[12] = 0x62, sixteen[13] = 0x31, sixteen[14] = 0x05, sixteen[15] = 0x00;
    write_file(folder.file("magic only"), sixteen);
    Bytes sqlite_like = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', 1};
    write_file(folder.file("almost sqlite"), sqlite_like);

    struct Case {
        std::string path;
        Error::Kind kind;
    };
    const Case cases[] = {
        {folder.file("missing"), Error::Kind::Io},
        {folder.file("empty"), Error::Kind::Io},
        {folder.file("zero") + std::string(1, '\0') + "x", Error::Kind::Io},
        {"", Error::Kind::Io},
        {folder.file("zero"), Error::Kind::NotAWallet},
        {folder.file("fifteen"), Error::Kind::NotAWallet},
        {folder.file("sixteen"), Error::Kind::NotAWallet},
        {folder.file("magic only"), Error::Kind::NotAWallet},
        {folder.file("almost sqlite"), Error::Kind::NotAWallet},
    };
    for (const Case& c : cases) {
        auto file = load(c.path);
        ASSERT_FALSE(file) << c.path;
        EXPECT_EQ(file.error().kind(), c.kind) << c.path << ": " << file.error().display();
    }
    EXPECT_EQ(load(folder.file("missing")).error(), Error::Io("No such file or directory"));
}

TEST(LoadPaths, ABerkeleyDbFileWithNoKnownRecordIsNoWallet) {
    TempFolder folder;
    ImageBuilder builder;
    auto leaf = builder.new_page();
    builder.leaf(leaf, {ImageBuilder::data("\x07unknown"), ImageBuilder::data("v")});
    write_file(folder.file("unknown.dat"), builder.build(leaf));
    auto file = load(folder.file("unknown.dat"));
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error(), Error::NotAWallet());
}

TEST(LoadPaths, AStructuralRefusalOfTheBTreeComesOutOfLoad) {
    TempFolder folder;
    Bytes image = generated_file("standard-le-4096.dat");
    image[4096 * 3 + 25] = 13;
    write_file(folder.file("damaged.dat"), image);
    auto file = load(folder.file("damaged.dat"));
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().display(), "The wallet file is damaged: unexpected page type 13 in the B-tree.");
}

WalletFile normalised(WalletFile file) {
    file.storage = StorageFormat::BerkeleyDb;
    file.network = WalletNetwork::Unknown;
    return file;
}

TEST(LoadStorages, TheSameRecordsGiveTheSameWalletFileFromEveryStorage) {
    auto reference = load(generated_path("standard-le-4096.dat"));
    ASSERT_TRUE(reference) << reference.error().display();
    EXPECT_EQ(reference->storage, StorageFormat::BerkeleyDb);
    EXPECT_EQ(reference->network, WalletNetwork::Unknown);
    struct Case {
        const char* file;
        StorageFormat storage;
        WalletNetwork network;
    };
    const Case cases[] = {
        {"standard-be-4096.dat", StorageFormat::BerkeleyDb, WalletNetwork::Unknown},
        {"standard-le-65536.dat", StorageFormat::BerkeleyDb, WalletNetwork::Unknown},
        {"standard.sqlite", StorageFormat::Sqlite, WalletNetwork::Mainnet},
        {"standard-regtest.sqlite", StorageFormat::Sqlite, WalletNetwork::Regtest},
    };
    for (const Case& c : cases) {
        auto file = load(generated_path(c.file));
        ASSERT_TRUE(file) << c.file << ": " << file.error().display();
        EXPECT_EQ(file->storage, c.storage) << c.file;
        EXPECT_EQ(file->network, c.network) << c.file;
        EXPECT_TRUE(normalised(*file) == *reference) << c.file;
    }
    auto little = load(generated_path("deep-le-512.dat"));
    auto big = load(generated_path("deep-be-512.dat"));
    ASSERT_TRUE(little && big);
    EXPECT_TRUE(*little == *big);
}

TEST(LoadStorages, EveryGeneratedFileLoadsWithTheRecordsItWasGiven) {
    for (const auto& fixture : generated_manifest()) {
        std::string name = fixture["file"];
        auto file = load(generated_path(name));
        ASSERT_TRUE(file) << name << ": " << file.error().display();
        EXPECT_EQ(file->recognised, fixture["recognised"].get<std::uint64_t>()) << name;
        EXPECT_EQ(file->storage, fixture["storage"] == "sqlite" ? StorageFormat::Sqlite : StorageFormat::BerkeleyDb);
        if (fixture["wallet"] != "standard") continue;
        EXPECT_EQ(file->version, 169900u) << name;
        EXPECT_EQ(file->minversion, 159900u) << name;
        EXPECT_EQ(file->flags, 0x40000000Cu) << name;
        EXPECT_TRUE(file->hd_seed_id) << name;
        EXPECT_EQ(file->keys.size(), 3u) << name;
        EXPECT_EQ(file->crypted_keys.size(), 2u) << name;
        EXPECT_EQ(file->master_keys.size(), 1u) << name;
        EXPECT_EQ(file->descriptors.size(), 2u) << name;
        EXPECT_EQ(file->descriptor_keys.size(), 1u) << name;
        EXPECT_EQ(file->descriptor_crypted_keys.size(), 1u) << name;
        EXPECT_EQ(file->names.size(), 2u) << name;
        EXPECT_EQ(file->names.at("1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN2"), "label 0 \xC3\xA9") << name;
        EXPECT_EQ(file->purposes.size(), 2u) << name;
        EXPECT_EQ(file->key_paths.size(), 2u) << name;  // the version-1 metadata gives none
    }
}

}  // namespace
