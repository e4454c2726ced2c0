#include "session/open.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "session/fake_clock.h"
#include "session/fake_reader.h"
#include "session/networks.h"
#include "session/session.h"

namespace dwc::session {
namespace {

using testing::FakeClock;
using testing::FakeReader;
using testing::public_key_of;
using testing::secret_of;
namespace wd = walletdat;

std::atomic<int> launches{0};
void count_launch(SessionStore&) { ++launches; }

class OpenTest : public ::testing::Test {
protected:
    kesto::Result<OpenedSession, WalletError> open_wallet(std::optional<std::string_view> passphrase = {},
                                                          std::uint32_t gap = 50) {
        return open(reader, store, "wallet.dat", passphrase, gap);
    }
    std::size_t calls_of(std::string_view name) const {
        return static_cast<std::size_t>(std::count(reader.calls.begin(), reader.calls.end(), name));
    }
    std::size_t stored() { return store.lock().size(); }

    FakeReader reader;
    FakeClock clock;
    SessionStore store{clock, count_launch};
};

TEST_F(OpenTest, ReaderFailuresBecomeCodedWalletErrors) {
    struct Case {
        wd::error::Error error;
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {wd::error::Error::NotAWallet(), "notAWallet", "This file is not a Litecoin Core (or Bitcoin Core) wallet."},
        {wd::error::Error::Unsupported("x"), "unsupported", "This wallet format is not supported: x."},
        {wd::error::Error::Encrypted(), "encrypted", "This wallet is encrypted. Enter its passphrase."},
        {wd::error::Error::WrongPassphrase(), "wrongPassphrase", "The passphrase is not correct for this wallet."},
        {wd::error::Error::Corrupt("y"), "corrupt", "The wallet file is damaged: y."},
        {wd::error::Error::InUse(), "inUse",
         "The wallet is open in Litecoin Core or was not closed cleanly. Quit Litecoin Core (or use a copy "
         "made with backupwallet) and try again."},
        {wd::error::Error::Io("No such file or directory"), "io",
         "The wallet file could not be read: No such file or directory."},
    };
    for (const Case& c : cases) {
        reader.load_failure = c.error;
        auto opened = open_wallet();
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error(), (WalletError{c.message, c.code}));
        auto inspected = inspect(reader, "wallet.dat");
        ASSERT_FALSE(inspected.ok());
        EXPECT_EQ(inspected.error(), (WalletError{c.message, c.code}));
    }
    EXPECT_EQ(stored(), 0u);
}

// Encrypted key records x master key records x passphrase.
TEST_F(OpenTest, PassphraseRules) {
    enum Records { none, legacy_crypted, descriptor_crypted };
    struct Case {
        Records encrypted;
        bool master;
        std::optional<std::string_view> passphrase;
        const char* code;  // nullptr: opens
        bool unlocks;
    };
    const Case cases[] = {
        {legacy_crypted, true, "right", nullptr, true},
        {legacy_crypted, true, "wrong", "wrongPassphrase", true},
        {legacy_crypted, true, std::nullopt, "encrypted", false},
        {legacy_crypted, false, "right", "corrupt", true},
        {legacy_crypted, false, std::nullopt, "encrypted", false},
        {descriptor_crypted, true, "right", nullptr, true},
        {descriptor_crypted, true, "wrong", "wrongPassphrase", true},
        {descriptor_crypted, true, std::nullopt, "encrypted", false},
        {none, true, "right", nullptr, true},
        {none, true, "wrong", "wrongPassphrase", true},
        {none, true, std::nullopt, nullptr, false},
        {none, false, "anything", nullptr, false},
        {none, false, std::nullopt, nullptr, false},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        reader = FakeReader{};
        reader.add_plain_key(1);
        if (c.master) reader.add_master_key();
        if (c.encrypted == legacy_crypted) reader.add_crypted_key(2);
        if (c.encrypted == descriptor_crypted) {
            wd::DescriptorRecord record;
            record.descriptor = "wpkh(tpub/0/*)";
            record.id[0] = 7;
            reader.file.descriptors.push_back(record);
            const wd::Secret s = secret_of(3);
            reader.file.descriptor_crypted_keys.push_back({record.id, public_key_of(s, true), reader.encrypt(s)});
        }
        auto opened = open_wallet(c.passphrase);
        EXPECT_EQ(calls_of("unlock"), c.unlocks ? 1u : 0u);
        if (c.code == nullptr) {
            EXPECT_TRUE(opened.ok()) << opened.error().message;
            continue;
        }
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error().code, c.code);
        if (std::string_view(c.code) == "encrypted") {
            EXPECT_EQ(opened.error().message, "This wallet is encrypted. Enter its passphrase.");
            EXPECT_EQ(calls_of("plain_secret"), 0u) << "no key is read before the passphrase check";
        }
    }
    EXPECT_EQ(stored(), 4u) << "six openings succeed; the store keeps the last 4";
}

TEST_F(OpenTest, CallsTheReaderInOrder) {
    reader.add_master_key();
    reader.add_plain_key(1, false);
    reader.add_crypted_key(2, false);
    wd::DescriptorRecord record;
    record.descriptor = "pkh(xprv)";
    reader.file.descriptors.push_back(record);
    const wd::Secret s = secret_of(3);
    reader.file.descriptor_keys.push_back({record.id, public_key_of(s, true), kesto::SecureBytes(s.data(), s.data() + 32)});
    ASSERT_TRUE(open_wallet("right").ok());
    const std::vector<std::string> expected = {"load",         "build_info",     "unlock",    "plain_secret",
                                               "crypted_secret", "plain_secret", "publicize", "privatize",
                                               "keys_for_scan", "address",       "address"};
    EXPECT_EQ(reader.calls, expected);
    EXPECT_EQ(reader.ring_sizes, 1u);
}

TEST_F(OpenTest, KeyStoredPlainAndEncryptedIsTakenOnceFromThePlainRecord) {
    reader.add_master_key();
    reader.add_plain_key(1);
    reader.add_crypted_key(1);
    reader.add_crypted_key(2);
    auto opened = open_wallet("right");
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(calls_of("plain_secret"), 1u);
    EXPECT_EQ(calls_of("crypted_secret"), 1u);
    EXPECT_EQ(opened->key_count, 4u);  // two keys, each as p2pkh and p2wpkh
}

TEST_F(OpenTest, DamagedKeysFailTheWholeOpen) {
    struct Case {
        const char* name;
        void (*damage)(FakeReader&);
        const char* message;
    };
    const Case cases[] = {
        {"plain key of another public key",
         [](FakeReader& r) { r.file.keys.back().public_key = public_key_of(secret_of(9), true); },
         "The wallet file is damaged: a private key does not match its public key."},
        {"descriptor key of another public key",
         [](FakeReader& r) {
             const wd::Secret s = secret_of(4);
             r.file.descriptors.push_back({});
             r.file.descriptor_keys.push_back({{}, public_key_of(secret_of(5), true), kesto::SecureBytes(s.data(), s.data() + 32)});
         },
         "The wallet file is damaged: a private key does not match its public key."},
        {"malformed plain key",
         [](FakeReader& r) { r.file.keys.back().private_key.resize(31); },
         "The wallet file is damaged: private key encoding is malformed."},
    };
    for (const Case& c : cases) {
        reader = FakeReader{};
        reader.add_plain_key(1);
        c.damage(reader);
        auto opened = open_wallet();
        ASSERT_FALSE(opened.ok()) << c.name;
        EXPECT_EQ(opened.error(), (WalletError{c.message, "corrupt"})) << c.name;
    }
    EXPECT_EQ(stored(), 0u);
}

TEST_F(OpenTest, NetworkResolution) {
    struct Case {
        wd::WalletNetwork recorded;
        std::vector<std::string> descriptors;
        const char* name;
        Versions versions;
        std::optional<std::string> inspected;
    };
    const Case cases[] = {
        {wd::WalletNetwork::Unknown, {"wpkh(xpub)", "pkh([d34db33f/44h]tpubD6Nz/0/*)"}, "testnet",
         litecoin_test_versions(), std::nullopt},
        {wd::WalletNetwork::Unknown, {"wpkh(xpub/0/*)"}, "mainnet", litecoin_main_versions(), std::nullopt},
        {wd::WalletNetwork::Unknown, {}, "mainnet", litecoin_main_versions(), std::nullopt},
        {wd::WalletNetwork::Unknown, {"wpkh(TPUB)"}, "mainnet", litecoin_main_versions(), std::nullopt},
        {wd::WalletNetwork::Mainnet, {"wpkh(tpub)"}, "mainnet", litecoin_main_versions(), "mainnet"},
        {wd::WalletNetwork::Regtest, {}, "regtest", litecoin_regtest_versions(), "regtest"},
        {wd::WalletNetwork::Testnet4, {}, "testnet4", litecoin_test_versions(), "testnet4"},
        {wd::WalletNetwork::Signet, {}, "signet", litecoin_test_versions(), "signet"},
    };
    for (const Case& c : cases) {
        reader = FakeReader{};
        reader.add_plain_key(1);
        reader.info.network = c.recorded;
        for (const auto& text : c.descriptors) reader.file.descriptors.push_back({text});
        auto opened = open_wallet();
        ASSERT_TRUE(opened.ok());
        EXPECT_EQ(opened->network, c.name);
        auto versions = session_versions(store, opened->id);
        ASSERT_TRUE(versions.ok());
        EXPECT_EQ(*versions, c.versions) << c.name;
        ASSERT_FALSE(opened->addresses.empty());
        EXPECT_EQ(opened->addresses.back().address.rfind(c.versions.hrp + "1", 0), 0u) << opened->addresses.back().address;
        auto summary = inspect(reader, "wallet.dat");
        ASSERT_TRUE(summary.ok());
        EXPECT_EQ(summary->network, c.inspected);
    }
}

TEST_F(OpenTest, AddressesAndKeyRefsFollowTheKeyTable) {
    reader.add_plain_key(1);
    reader.add_plain_key(2, false);
    reader.derived.push_back(FakeReader::scan_key(secret_of(3), true, wd::AddressKind::P2tr, true));
    reader.derived.push_back(FakeReader::scan_key(secret_of(3), true, wd::AddressKind::P2shP2wpkh));
    auto opened = open_wallet();
    ASSERT_TRUE(opened.ok());
    ASSERT_EQ(opened->addresses.size(), 5u);
    EXPECT_EQ(opened->key_count, 5u);
    const AddressKind kinds[] = {AddressKind::P2pkh, AddressKind::P2wpkh, AddressKind::P2pkh,
                                 AddressKind::P2tr, AddressKind::P2shP2wpkh};
    for (std::size_t i = 0; i < 5; ++i) {
        const SessionAddress& a = opened->addresses[i];
        EXPECT_EQ(a.key_ref, i);
        EXPECT_EQ(a.kind, kinds[i]);
        EXPECT_EQ(a.change, i == 3);
        auto key = Key::from_bytes(secret_of(i < 2 ? 1 : i == 2 ? 2 : 3));
        auto d = SweepKey{*key, i != 2}.destination(kinds[i]);
        ASSERT_TRUE(d.ok() && d->has_value());
        EXPECT_EQ(a.address, (*d)->address(litecoin_main_versions()));
        EXPECT_EQ(a.script, (*d)->pk_script());
    }
    EXPECT_TRUE(opened->skipped.empty());
    EXPECT_EQ(opened->id.size(), 32u);
    EXPECT_EQ(opened->format, "legacy");
}

TEST_F(OpenTest, UnreproducedAddressesAreSkippedAndDuplicateScriptsDropped) {
    reader.add_plain_key(1);
    reader.add_plain_key(2);
    reader.add_plain_key(3, false);
    reader.derived.push_back(FakeReader::scan_key(secret_of(3), false, wd::AddressKind::P2wpkh));
    reader.derived.push_back(FakeReader::scan_key(secret_of(1), true, wd::AddressKind::P2wpkh));
    const wd::Bytes one = public_key_of(secret_of(1), true);
    const wd::Bytes two = public_key_of(secret_of(2), true);
    const wd::Bytes three = public_key_of(secret_of(3), false);
    reader.addresses[{one, wd::AddressKind::P2pkh}] = "1BitcoinEaterAddressDontSendf59kuE";
    reader.addresses[{two, wd::AddressKind::P2wpkh}] = std::nullopt;
    reader.addresses[{three, wd::AddressKind::P2wpkh}] = "bc1qreaders";
    auto opened = open_wallet();
    ASSERT_TRUE(opened.ok());

    auto own = [](std::uint8_t byte, bool compressed, AddressKind kind) {
        auto d = SweepKey{*Key::from_bytes(secret_of(byte)), compressed}.destination(kind);
        return (*d)->address(litecoin_main_versions());
    };
    const std::vector<SkippedEntry> skipped = {
        {own(1, true, AddressKind::P2pkh), "its address could not be reproduced"},
        {own(2, true, AddressKind::P2wpkh), "its address could not be reproduced"},
        {"bc1qreaders",
         "its address could not be reproduced"},  // no such address of an uncompressed key
    };
    EXPECT_EQ(opened->skipped, skipped);
    std::vector<std::string> addresses;
    for (const auto& a : opened->addresses) addresses.push_back(a.address);
    const std::vector<std::string> expected = {own(1, true, AddressKind::P2wpkh),
                                               own(2, true, AddressKind::P2pkh),
                                               own(3, false, AddressKind::P2pkh)};
    EXPECT_EQ(addresses, expected) << "the second p2wpkh of key 1 is dropped without a trace";
    EXPECT_EQ(opened->key_count, 3u);
}

TEST_F(OpenTest, DescriptorSkipsCarryTheirPublicText) {
    reader.file.descriptors.push_back({"sh(multi(1,xprvA,xprvB))"});
    reader.skips = {{"multisig is not supported", 0}, {"out of range", 5}};
    auto opened = open_wallet();
    ASSERT_TRUE(opened.ok());
    const std::vector<SkippedEntry> skipped = {{"public sh(multi(1,xprvA,xprvB))", "multisig is not supported"},
                                               {"", "out of range"}};
    EXPECT_EQ(opened->skipped, skipped);
}

TEST_F(OpenTest, WalletWithoutUsableKeysStillStoresASession) {
    reader.info.descriptor_wallet = true;
    reader.info.encrypted = true;
    auto opened = open_wallet();
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(opened->key_count, 0u);
    EXPECT_TRUE(opened->addresses.empty());
    EXPECT_EQ(opened->format, "descriptor");
    EXPECT_TRUE(opened->encrypted);
    EXPECT_EQ(stored(), 1u);
}

TEST_F(OpenTest, InvalidScanSecretFailsWithCodeOther) {
    reader.add_plain_key(1);
    reader.derived.push_back(FakeReader::scan_key(secret_of(1), true, wd::AddressKind::P2wpkh));
    for (auto& b : reader.derived.back().secret.span()) b = 0xFF;  // above the group order
    auto opened = open_wallet();
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error(), (WalletError{"not a valid private key", "other"}));
    EXPECT_EQ(stored(), 0u);
}

TEST_F(OpenTest, GapIsPassedOn) {
    ASSERT_TRUE(open_wallet({}, 7).ok());
    EXPECT_EQ(reader.gap_seen, 7u);
}

TEST_F(OpenTest, FifthOpenEvictsTheFirst) {
    reader.add_plain_key(1);
    std::vector<std::string> ids;
    for (int i = 0; i < 5; ++i) ids.push_back(open_wallet()->id);
    EXPECT_FALSE(session_versions(store, ids[0]).ok());
    for (int i = 1; i < 5; ++i) EXPECT_TRUE(session_versions(store, ids[i]).ok());
}

TEST_F(OpenTest, FirstOpenStartsTheExpiryThreadAndInspectDoesNot) {
    launches = 0;
    reader.add_plain_key(1);
    ASSERT_TRUE(inspect(reader, "wallet.dat").ok());
    EXPECT_EQ(launches, 0);
    reader.load_failure = wd::error::Error::NotAWallet();
    EXPECT_FALSE(open_wallet().ok());
    EXPECT_EQ(launches, 1) << "started before the file is read, even when the open fails";
    reader.load_failure.reset();
    EXPECT_TRUE(open_wallet().ok());
    EXPECT_EQ(launches, 1);
}

TEST_F(OpenTest, InspectSummarisesTheInfo) {
    reader.info.descriptor_wallet = true;
    reader.info.storage = wd::StorageFormat::Sqlite;
    reader.info.encrypted = true;
    reader.info.key_count = 12;
    reader.info.descriptors.resize(6);
    reader.info.network = wd::WalletNetwork::Signet;
    auto summary = inspect(reader, "wallet.dat");
    ASSERT_TRUE(summary.ok());
    EXPECT_EQ(*summary, (WalletFileSummary{"descriptor", "sqlite", true, 12, 6, "signet"}));
    reader.info = {};
    EXPECT_EQ(*inspect(reader, "wallet.dat"), (WalletFileSummary{"legacy", "berkeleyDb", false, 0, 0, std::nullopt}));
    EXPECT_EQ(stored(), 0u);
}

}  // namespace
}  // namespace dwc::session
