/*
 * Runs inspect and open with the real reader over wallet files kept as fixtures. A table gives the
 * passphrase and expected summary for each file, and two parameterised tests go through it, one
 * with the right passphrase and one with a wrong or missing one. A last test compares the
 * addresses of two regtest wallets with the coins their nodes listed. The stores use a still clock
 * and start no expiry thread, so no session runs out during a test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "common/encoding/hex.h"
#include "session/expiry_launchers.h"
#include "session/fake_clock.h"
#include "session/open.h"
#include "session/reader.h"
#include "session/session.h"

namespace dwc::session {
namespace {

// The folder is a macro set by the build, so its path is fixed when the tests are compiled.
const std::filesystem::path wallets = KESTO_WALLETS_DIR;

using testing::no_thread;

struct RealWallet {
    const char* file;
    // nullopt marks an unencrypted file; the wrong passphrase test chooses its expectations by it.
    std::optional<std::string_view> passphrase;
    WalletFileSummary summary;
    const char* network;      // as open resolves it
    // Zero means that the exact number is not checked, only that there are some keys.
    std::uint64_t key_count;  // at gap 50
};

// Names the case by its file in test listings, instead of a dump of the struct's bytes.
void PrintTo(const RealWallet& wallet, std::ostream* out) {
    *out << wallet.file;
}

// Legacy keys give three addresses when compressed, one when not, and none when they are of
// Litecoin's MWEB keychain; the descriptor wallet's six chains are scanned to their range end
// 1000 plus the gap.
const RealWallet real_wallets[] = {
    {"bitcoincore-wallet.dat",
     "btcr-test-password",
     {"legacy", "berkeleyDb", true, 201, 0, "mainnet"},
     "mainnet",
     603},
    {"bitcoincore-0.21.1-wallet.dat",
     "btcr-test-password",
     {"descriptor", "sqlite", true, 1, 6, "mainnet"},  // six descriptors, one key
     "mainnet",
     6 * 1050},
    {"bitcoin-0.6-testnet-unencrypted-wallet.dat",
     std::nullopt,
     {"legacy", "berkeleyDb", false, 109, 0, "testnet"},
     "testnet",
     106 + 3 * 3},
    {"bitcoin-0.6-testnet-encrypted-wallet.dat",
     "hello",
     {"legacy", "berkeleyDb", true, 209, 0, "testnet"},
     "testnet",
     0},
    {"ltc-regtest-plain-wallet.dat",
     std::nullopt,
     {"legacy", "berkeleyDb", false, 69, 0, "regtest"},
     "regtest",
     0},
    {"ltc-regtest-encrypted-wallet.dat",
     "dwc-fixture-pass",
     {"legacy", "berkeleyDb", true, 40, 0, "regtest"},
     "regtest",
     (40 - 12) * 3},  // twelve of its keys are the MWEB keychain's
};

class RealWallets : public ::testing::TestWithParam<RealWallet> {
  protected:
    testing::FakeClock clock;
    // Refers to the clock, so it has to be declared after it.
    SessionStore store{clock, no_thread};
};

TEST_P(RealWallets, InspectAndOpenWithTheirPassphrases) {
    const RealWallet& w = GetParam();
    const std::string path = (wallets / w.file).string();
    auto summary = inspect(walletdat_reader(), path);
    ASSERT_TRUE(summary.ok()) << summary.error().message;
    EXPECT_EQ(summary->format, w.summary.format);
    EXPECT_EQ(summary->storage, w.summary.storage);
    EXPECT_EQ(summary->encrypted, w.summary.encrypted);
    EXPECT_EQ(summary->key_count, w.summary.key_count);
    EXPECT_EQ(summary->descriptor_count, w.summary.descriptor_count);
    EXPECT_EQ(summary->network, w.summary.network);

    auto opened = open(walletdat_reader(), store, path, w.passphrase, 50);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    EXPECT_EQ(opened->network, w.network);
    // Reports each skipped entry with its reason, since these wallets must open with none skipped.
    for (const auto& skip : opened->skipped)
        ADD_FAILURE() << skip.descriptor << ": " << skip.reason;
    // The counts follow from the keys: 201 compressed ones give 603, six chains of 1050 give 6300,
    // 106 uncompressed and 3 compressed give 115, and 28 compressed give 84.
    if (w.key_count != 0) {
        EXPECT_EQ(opened->key_count, w.key_count);
    }
    EXPECT_GT(opened->key_count, 0u);
    // Holds as long as no key is skipped and no two share a script.
    EXPECT_EQ(opened->addresses.size(), opened->key_count);
    EXPECT_TRUE(session_versions(store, opened->id).ok());
}

TEST_P(RealWallets, WrongOrMissingPassphrase) {
    const RealWallet& w = GetParam();
    auto opened =
        open(walletdat_reader(), store, (wallets / w.file).string(), "btcr-wrong-password-1", 50);
    // An unencrypted file has nothing to check a passphrase against, so the open succeeds and the
    // rest does not apply.
    if (!w.passphrase) {
        EXPECT_TRUE(opened.ok()) << "a file without master keys ignores the passphrase";
        return;
    }
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().code, "wrongPassphrase");
    // A missing passphrase has its own code, so a caller can tell whether to ask for one or to
    // report a wrong one.
    auto without = open(walletdat_reader(), store, (wallets / w.file).string(), std::nullopt, 50);
    ASSERT_FALSE(without.ok());
    EXPECT_EQ(without.error().code, "encrypted");
    EXPECT_EQ(store.lock().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RealWallets, ::testing::ValuesIn(real_wallets),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, and they must be unique. "bitcoincore-0.21.1-wallet.dat"
                             // becomes "bitcoincore_0_21_1_wallet_dat". The cast is needed because
                             // isalnum is undefined for negative char values.
                             std::string name;
                             for (const char* c = info.param.file; *c != '\0'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// Every coin the node listed for its regtest wallets pays an address the session holds a key
// for, under the node's own address text.
TEST(RealWalletCoins, NodesCoinsAreAllAmongTheSessionAddresses) {
    testing::FakeClock clock;
    SessionStore store(clock, no_thread);
    struct Node {
        const char* name;
        std::optional<std::string_view> passphrase;
    };
    // The name is the common stem of two files, the wallet and the node's coin list.
    for (const Node node : {Node{"ltc-regtest-plain", std::nullopt},
                            Node{"ltc-regtest-encrypted", "dwc-fixture-pass"}}) {
        auto opened = open(walletdat_reader(), store,
                           (wallets / (std::string(node.name) + "-wallet.dat")).string(),
                           node.passphrase, 50);
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        // Scripts and address texts are kept apart, so a right script with a wrongly written
        // address still fails.
        std::set<std::string> scripts, addresses;
        for (const auto& a : opened->addresses) {
            scripts.insert(kesto::hex_encode(a.script));
            addresses.insert(a.address);
        }
        std::ifstream in(wallets / (std::string(node.name) + "-listunspent.json"));
        const auto coins = nlohmann::json::parse(in);
        // An empty list would let the loop below pass without checking a coin.
        ASSERT_FALSE(coins.empty());
        for (const auto& coin : coins) {
            const std::string address = coin.at("address");
            if (address.rfind("tmweb", 0) == 0) continue;  // MWEB coins are not swept
            // EXPECT rather than ASSERT, so that one run names all the coins that are missing.
            EXPECT_TRUE(scripts.count(coin.at("scriptPubKey").get<std::string>()))
                << node.name << " " << address;
            EXPECT_TRUE(addresses.count(address)) << node.name << " " << address;
        }
    }
}

}  // namespace
}  // namespace dwc::session
