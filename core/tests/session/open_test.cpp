/*
 * Checks how wallets are opened, inspected and closed, with a scripted reader in place of files
 * and a clock that no test here moves. A test sets up the reader, calls open_wallet or inspect,
 * and then compares the returned value, the reader's call log and the sessions left in the store.
 * Expected addresses are worked out again from the same secrets through SweepKey. The launch
 * counter is shared by the whole file, while the reader, clock and store are new for each test.
 */
#include "session/open.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <type_traits>
#include <vector>

#include "memory_mappings.h"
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

// Opens in other tests add to this count as well, so a test that reads it must set it to zero
// first.
std::atomic<int> launches{0};
void count_launch(SessionStore&) {
    ++launches;
}

class OpenTest : public ::testing::Test {
  protected:
    // Without arguments this opens with no passphrase and a gap of 50; the path is a mere label,
    // as the fake reader ignores it.
    kesto::Result<OpenedSession, WalletError> open_wallet(
        std::optional<std::string_view> passphrase = {}, std::uint32_t gap = 50) {
        return open(reader, store, "wallet.dat", passphrase, gap);
    }
    std::size_t calls_of(std::string_view name) const {
        return static_cast<std::size_t>(std::count(reader.calls.begin(), reader.calls.end(), name));
    }
    // The lock is a temporary that ends with this expression, so the store is free again for the
    // next call.
    std::size_t stored() { return store.lock().size(); }

    FakeReader reader;
    FakeClock clock;
    // Takes the clock by reference, so it must be declared after it: members are destroyed in
    // reverse order, and the clock outlives the store.
    SessionStore store{clock, count_launch};
};

TEST_F(OpenTest, ReaderFailuresBecomeCodedWalletErrors) {
    struct Case {
        wd::error::Error error;
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {wd::error::Error::NotAWallet(), "notAWallet",
         "This file is not a Litecoin Core (or Bitcoin Core) wallet."},
        {wd::error::Error::Unsupported("x"), "unsupported",
         "This wallet format is not supported: x."},
        {wd::error::Error::Encrypted(), "encrypted",
         "This wallet is encrypted. Enter its passphrase."},
        {wd::error::Error::WrongPassphrase(), "wrongPassphrase",
         "The passphrase is not correct for this wallet."},
        {wd::error::Error::Corrupt("y"), "corrupt", "The wallet file is damaged: y."},
        {wd::error::Error::InUse(), "inUse",
         "The wallet is open in Litecoin Core or was not closed cleanly. Quit Litecoin Core (or "
         "use a copy "
         "made with backupwallet) and try again."},
        {wd::error::Error::Io("No such file or directory"), "io",
         "The wallet file could not be read: No such file or directory."},
    };
    // Each error is raised twice: first by load, which open and inspect both meet, then by
    // wallet_keys during an open with a passphrase. Code and message must be the same in both
    // places.
    for (const Case& c : cases) {
        reader.load_failure = c.error;
        auto opened = open_wallet();
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error(), (WalletError{c.message, c.code}));
        auto inspected = inspect(reader, "wallet.dat");
        ASSERT_FALSE(inspected.ok());
        EXPECT_EQ(inspected.error(), (WalletError{c.message, c.code}));

        // While this is set, open would stop at load and not reach the failure in wallet_keys.
        reader.load_failure.reset();
        reader.keys_failure = c.error;
        opened = open_wallet("passphrase");
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error(), (WalletError{c.message, c.code}));
        reader.keys_failure.reset();
    }
    // Seven cases with two opens each make 14 failed opens, and none may leave a session behind.
    EXPECT_EQ(stored(), 0u);
}

TEST_F(OpenTest, ThePassphraseAndTheGapGoToTheReaderAndTheFileIsReadOnce) {
    // An uncompressed key yields a single scan key, hence a single "address" in the log below; a
    // compressed one would add a second.
    reader.add_plain_key(1, false);
    ASSERT_TRUE(open_wallet("right", 7).ok());
    const std::vector<std::string> expected = {"load", "wallet_keys", "address"};
    // The log also shows that open takes the wallet's info from wallet_keys, with no call to
    // build_info.
    EXPECT_EQ(reader.calls, expected);
    EXPECT_EQ(reader.passphrase_seen, "right");
    EXPECT_EQ(reader.gap_seen, 7u);

    // The fake reader writes this field only when it gets a passphrase, so the old "right" would
    // otherwise remain and hide the result.
    reader.passphrase_seen.reset();
    ASSERT_TRUE(open_wallet().ok());
    EXPECT_EQ(reader.passphrase_seen, std::nullopt);
}

TEST_F(OpenTest, TheKeysNetworkGivesTheVersionsAndInspectTellsOnlyTheRecordedOne) {
    struct Case {
        wd::WalletNetwork recorded;
        wd::WalletNetwork keys;
        const char* name;
        Versions versions;
        std::optional<std::string> inspected;
    };
    // The recorded network and that of the keys are set separately. Where the file records none,
    // open still names the keys' network, while inspect answers nullopt. Testnet4 and signet share
    // the testnet versions but keep their own names.
    const Case cases[] = {
        {wd::WalletNetwork::Unknown, wd::WalletNetwork::Testnet, "testnet",
         litecoin_test_versions(), std::nullopt},
        {wd::WalletNetwork::Unknown, wd::WalletNetwork::Mainnet, "mainnet",
         litecoin_main_versions(), std::nullopt},
        {wd::WalletNetwork::Mainnet, wd::WalletNetwork::Mainnet, "mainnet",
         litecoin_main_versions(), "mainnet"},
        {wd::WalletNetwork::Regtest, wd::WalletNetwork::Regtest, "regtest",
         litecoin_regtest_versions(), "regtest"},
        {wd::WalletNetwork::Testnet4, wd::WalletNetwork::Testnet4, "testnet4",
         litecoin_test_versions(), "testnet4"},
        {wd::WalletNetwork::Signet, wd::WalletNetwork::Signet, "signet", litecoin_test_versions(),
         "signet"},
    };
    for (const Case& c : cases) {
        // A new reader drops the previous round's key, so each round opens a wallet with one key.
        reader = FakeReader{};
        reader.add_plain_key(1);
        reader.info.network = c.recorded;
        reader.network = c.keys;
        auto opened = open_wallet();
        ASSERT_TRUE(opened.ok());
        EXPECT_EQ(opened->network, c.name);
        auto versions = session_versions(store, opened->id);
        ASSERT_TRUE(versions.ok());
        EXPECT_EQ(*versions, c.versions) << c.name;
        ASSERT_FALSE(opened->addresses.empty());
        // The last address is the compressed key's P2WPKH one, so it must begin with the network's
        // prefix and the bech32 separator "1". A result of 0 from rfind starting at 0 means the
        // text begins with it.
        EXPECT_EQ(opened->addresses.back().address.rfind(c.versions.hrp + "1", 0), 0u)
            << opened->addresses.back().address;
        auto summary = inspect(reader, "wallet.dat");
        ASSERT_TRUE(summary.ok());
        EXPECT_EQ(summary->network, c.inspected);
    }
}

TEST_F(OpenTest, AddressesAndKeyRefsFollowTheKeyTable) {
    reader.add_plain_key(1);
    reader.add_plain_key(2, false);
    // Key 1 fills rows 0 and 1 of the table, the uncompressed key 2 fills row 2, and these two
    // derived keys fill rows 3 and 4. Row 3 alone is marked as change.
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
        // key_ref equals the position here because no key of this wallet is skipped or dropped.
        EXPECT_EQ(a.key_ref, i);
        EXPECT_EQ(a.kind, kinds[i]);
        EXPECT_EQ(a.change, i == 3);
        // Rows 0 and 1 come from secret 1, row 2 from secret 2, rows 3 and 4 from secret 3; row 2
        // is the uncompressed one.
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

// An open session holds every key of its file for minutes: its table must reach neither swap nor
// a core dump, and closing it must leave no key in the memory it held.
TEST_F(OpenTest, TheKeyTableLiesOnTheSecretHeapAndHoldsNoKeyOnceClosed) {
    // Fails the build if the key table is moved to an allocator that does not wipe its memory.
    static_assert(std::is_same_v<SessionKeys::allocator_type, kesto::WipingAllocator<SessionKey>>);
    // Eight compressed keys, 0x41 to 0x48, give two scan keys each, hence the 16 entries expected
    // below.
    for (std::uint8_t byte = 0x41; byte < 0x49; ++byte) reader.add_plain_key(byte);
    auto opened = open_wallet();
    ASSERT_TRUE(opened.ok());
    reader = FakeReader{};  // the file's own copies of the keys go

    const void* table = nullptr;
    std::size_t table_bytes = 0;
    {
        // The inner block gives the lock back before close is called. Only the table's address and
        // size leave it, since the session itself may be used only under the lock.
        auto locked = store.lock();
        const Session* session = locked.find(opened->id);
        ASSERT_NE(session, nullptr);
        ASSERT_EQ(session->keys.size(), 16u);
        table = session->keys.data();
        table_bytes = session->keys.size() * sizeof(SessionKey);
    }
    const std::string flags = kesto::test::mappingFlags(table);
    // In Linux's mapping flags "dd" marks memory left out of core dumps and "lo" marks locked
    // pages, which are not swapped out. Locking depends on the process's limits, so it is checked
    // only where it is allowed.
    EXPECT_TRUE(kesto::test::hasFlag(flags, "dd")) << flags;
    if (kesto::test::mayLockMemory()) {
        EXPECT_TRUE(kesto::test::hasFlag(flags, "lo")) << flags;
    }
    const wd::Secret last = secret_of(0x48);
    const std::vector<std::uint8_t> key(last.data(), last.data() + 32);
    // Finding the key while the session is open proves that the search works; without this,
    // finding nothing after the close would mean little.
    const auto held = kesto::test::processMemory(table, table_bytes);
    ASSERT_TRUE(held);
    ASSERT_TRUE(kesto::test::containsBytes(*held, key)) << "the search looks where the keys are";

    ASSERT_TRUE(close(store, opened->id));
    // The table is freed by now, so its old address must not be dereferenced and is read through
    // processMemory. No result means the range can no longer be read, which also leaves no key to
    // find.
    const auto left = kesto::test::processMemory(table, table_bytes);
    if (left) {
        EXPECT_FALSE(kesto::test::containsBytes(*left, key));
    }
}

TEST_F(OpenTest, UnreproducedAddressesAreSkippedAndDuplicateScriptsDropped) {
    // The reader lists seven scan keys: two for key 1, two for key 2, one for key 3 and the two
    // derived ones. Three are skipped for their address, one repeats a script, and three remain.
    reader.add_plain_key(1);
    reader.add_plain_key(2);
    reader.add_plain_key(3, false);
    reader.derived.push_back(FakeReader::scan_key(secret_of(3), false, wd::AddressKind::P2wpkh));
    reader.derived.push_back(FakeReader::scan_key(secret_of(1), true, wd::AddressKind::P2wpkh));
    const wd::Bytes one = public_key_of(secret_of(1), true);
    const wd::Bytes two = public_key_of(secret_of(2), true);
    const wd::Bytes three = public_key_of(secret_of(3), false);
    // Three ways to disagree: a text other than the key's own address, no text at all, and a text
    // for a key that has no such address.
    reader.addresses[{one, wd::AddressKind::P2pkh}] = "1BitcoinEaterAddressDontSendf59kuE";
    reader.addresses[{two, wd::AddressKind::P2wpkh}] = std::nullopt;
    reader.addresses[{three, wd::AddressKind::P2wpkh}] = "bc1qreaders";
    auto opened = open_wallet();
    ASSERT_TRUE(opened.ok());

    auto own = [](std::uint8_t byte, bool compressed, AddressKind kind) {
        auto d = SweepKey{*Key::from_bytes(secret_of(byte)), compressed}.destination(kind);
        return (*d)->address(litecoin_main_versions());
    };
    // An entry shows the address worked out from the key where there is one, and the reader's text
    // where there is none.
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
    // Skipped and repeated keys are not counted: 7 - 3 - 1 = 3.
    EXPECT_EQ(opened->key_count, 3u);
}

TEST_F(OpenTest, DescriptorSkipsComeFirstWithTheirPublicText) {
    reader.add_plain_key(1);
    // Adds one address failure after the two descriptor skips below, so that their order can be
    // seen.
    reader.addresses[{public_key_of(secret_of(1), true), wd::AddressKind::P2pkh}] = std::nullopt;
    reader.skips = {{"sh(multi(1,xpubA,xpubB))#checksum",
                     "script trees and multi-key descriptors are not derived"},
                    {"pkh(02ab)", "no private key in the wallet"}};
    auto opened = open_wallet();
    ASSERT_TRUE(opened.ok());
    ASSERT_EQ(opened->skipped.size(), 3u);
    EXPECT_EQ(opened->skipped[0],
              (SkippedEntry{"sh(multi(1,xpubA,xpubB))#checksum",
                            "script trees and multi-key descriptors are not derived"}));
    EXPECT_EQ(opened->skipped[1], (SkippedEntry{"pkh(02ab)", "no private key in the wallet"}));
    EXPECT_EQ(opened->skipped[2].reason, "its address could not be reproduced");
}

TEST_F(OpenTest, WalletWithoutUsableKeysStillStoresASession) {
    // With no keys to look at, the format and the encrypted mark can come only from the reader's
    // info.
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
    // The bytes are changed after scan_key has run, because working out the public key needs a
    // valid secret. An invalid secret fails the whole open instead of becoming a skipped entry,
    // even though the keys before it are good.
    for (auto& b : reader.derived.back().secret.span()) b = 0xFF;  // above the group order
    auto opened = open_wallet();
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error(), (WalletError{"not a valid private key", "other"}));
    EXPECT_EQ(stored(), 0u);
}

TEST_F(OpenTest, FifthOpenEvictsTheFirst) {
    reader.add_plain_key(1);
    std::vector<std::string> ids;
    // The store holds four sessions. Opening the same wallet again makes a new session rather than
    // reusing the old one, so the fifth open pushes out ids[0], and ids[1] to ids[4] stay.
    for (int i = 0; i < 5; ++i) ids.push_back(open_wallet()->id);
    EXPECT_FALSE(session_versions(store, ids[0]).ok());
    for (int i = 1; i < 5; ++i) EXPECT_TRUE(session_versions(store, ids[i]).ok());
}

TEST_F(OpenTest, FirstOpenStartsTheExpiryThreadAndInspectDoesNot) {
    launches = 0;
    reader.add_plain_key(1);
    ASSERT_TRUE(inspect(reader, "wallet.dat").ok());
    EXPECT_EQ(launches, 0);
    // The failing open comes first on purpose: a launch counted here can only have happened before
    // load gave its error.
    reader.load_failure = wd::error::Error::NotAWallet();
    EXPECT_FALSE(open_wallet().ok());
    EXPECT_EQ(launches, 1) << "started before the file is read, even when the open fails";
    reader.load_failure.reset();
    EXPECT_TRUE(open_wallet().ok());
    // The thread was already asked for by the failed open, so a later one must not ask again.
    EXPECT_EQ(launches, 1);
}

TEST_F(OpenTest, InspectSummarisesTheInfo) {
    reader.info.descriptor_wallet = true;
    reader.info.storage = wd::StorageFormat::Sqlite;
    reader.info.encrypted = true;
    reader.info.key_count = 12;
    // Six empty descriptors are enough, as the summary gives only their number.
    reader.info.descriptors.resize(6);
    reader.info.network = wd::WalletNetwork::Signet;
    auto summary = inspect(reader, "wallet.dat");
    ASSERT_TRUE(summary.ok());
    EXPECT_EQ(*summary, (WalletFileSummary{"descriptor", "sqlite", true, 12, 6, "signet"}));
    // Default info stands for a plain legacy Berkeley DB wallet whose network is unknown, which
    // the summary gives as nullopt.
    reader.info = {};
    EXPECT_EQ(*inspect(reader, "wallet.dat"),
              (WalletFileSummary{"legacy", "berkeleyDb", false, 0, 0, std::nullopt}));
    EXPECT_EQ(stored(), 0u);
}

}  // namespace
}  // namespace dwc::session
