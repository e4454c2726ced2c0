// The encrypted and plain wallets of real node software: passphrases open them, wrong ones
// don't, and every key decrypts to its public key.

#include <gtest/gtest.h>

#include <cctype>

#include "key_fixtures.h"
#include "keys/unlock.h"
#include "storage/load.h"

namespace walletdat {
namespace {

using testing::real_wallets;
using testing::text_bytes;

// A file that fails to load marks the test as failed but doesn't stop it: the caller gets an empty
// WalletFile and runs on. ADD_FAILURE is used because the ASSERT macros return without a value and
// so can't stand in a function that returns one.
WalletFile load_real(const char* name) {
    const auto path = real_wallets() / name;
    auto wallet = load(path.string());
    if (!wallet) ADD_FAILURE() << name << ": " << wallet.error().display();
    return wallet ? std::move(*wallet) : WalletFile{};
}

// One wallet and what it must give. `encrypted_keys` counts legacy and descriptor records
// together, since the test adds up both lists.
struct EncryptedWallet {
    const char* file;
    const char* passphrase;
    std::vector<const char*> wrong;
    std::size_t encrypted_keys;
};

// googletest finds this by argument-dependent lookup and shows the file name when a case fails,
// instead of a dump of the struct's bytes.
void PrintTo(const EncryptedWallet& wallet, std::ostream* out) {
    *out << wallet.file;
}

class EncryptedWallets : public ::testing::TestWithParam<EncryptedWallet> {};

TEST_P(EncryptedWallets, UnlockDecryptsEveryKeyAndRefusesWrongPassphrases) {
    const EncryptedWallet& c = GetParam();
    const WalletFile wallet = load_real(c.file);

    for (const char* wrong : c.wrong)
        EXPECT_EQ(unlock(wallet, text_bytes(wrong)).error(), error::Error::WrongPassphrase())
            << wrong;

    const auto master = unlock(wallet, text_bytes(c.passphrase));
    ASSERT_TRUE(master) << master.error().display();
    // crypted_secret takes an optional key, where nullopt means no passphrase was given, so the
    // master key is wrapped once for both loops.
    const std::optional<MasterKey> key = *master;
    std::size_t decrypted = 0;
    for (const auto& record : wallet.crypted_keys) {
        const auto secret = crypted_secret(key, record.encrypted_secret, record.public_key);
        EXPECT_TRUE(secret) << kesto::hex_encode(record.public_key);
        // The bool adds 1 for a key that decrypted and 0 for one that did not.
        decrypted += secret.ok();
    }
    for (const auto& record : wallet.descriptor_crypted_keys) {
        const auto secret = crypted_secret(key, record.encrypted_secret, record.public_key);
        EXPECT_TRUE(secret) << kesto::hex_encode(record.public_key);
        decrypted += secret.ok();
    }
    // Without this total, a wallet whose key lists came back empty or short would pass, because
    // the loops check only the records they are given.
    EXPECT_EQ(decrypted, c.encrypted_keys);
}

INSTANTIATE_TEST_SUITE_P(
    Shared, EncryptedWallets,
    ::testing::Values(
        EncryptedWallet{"bitcoincore-wallet.dat",
                        "btcr-test-password",
                        {"btcr-wrong-password-1", "btcr-wrong-password-2", "btcr-wrong-password-3",
                         "btcr-wrong-password-4"},
                        201},
        EncryptedWallet{
            "bitcoincore-0.21.1-wallet.dat", "btcr-test-password", {"btcr-wrong-password-1"}, 6},
        EncryptedWallet{"bitcoin-0.6-testnet-encrypted-wallet.dat", "hello", {"Hello", ""}, 209},
        EncryptedWallet{
            "ltc-regtest-encrypted-wallet.dat", "dwc-fixture-pass", {"dwc-fixture-pas"}, 40}),
    [](const auto& info) {
        // A parameterized test's name may hold only letters, digits and underscores, so dots and
        // dashes are dropped: "bitcoincore-wallet.dat" becomes "bitcoincorewalletdat". The names
        // must still differ from each other after that.
        std::string name;
        for (const char* c = info.param.file; *c != '\0'; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name.push_back(*c);
        return name;
    });

TEST(RealWallets, TheOldTestnetWalletOpensItsKnownMasterKey) {
    const WalletFile wallet = load_real("bitcoin-0.6-testnet-encrypted-wallet.dat");
    const auto master = unlock(wallet, text_bytes("hello"));
    ASSERT_TRUE(master);
    EXPECT_EQ(kesto::hex_encode(*master),
              "56722b42c4b9f8689fe9b38745fe75af92d0a50d6fd94b34de6b6d5e287bbed3");
}

TEST(RealWallets, EncryptedKeysWithoutThePassphraseNeedIt) {
    const WalletFile wallet = load_real("bitcoincore-wallet.dat");
    // Has to stop the test here, as front() on an empty vector is undefined.
    ASSERT_FALSE(wallet.crypted_keys.empty());
    const auto& record = wallet.crypted_keys.front();
    EXPECT_EQ(crypted_secret(std::nullopt, record.encrypted_secret, record.public_key).error(),
              error::Error::Encrypted());
}

TEST(RealWallets, EveryPlainKeyMatchesItsPublicKey) {
    const struct {
        const char* file;
        std::size_t keys;
    } cases[] = {{"bitcoin-0.6-testnet-unencrypted-wallet.dat", 109},
                 {"ltc-regtest-plain-wallet.dat", 69}};
    for (const auto& c : cases) {
        const WalletFile wallet = load_real(c.file);
        // The exact count guards against a reader that loses records, which the loop below could
        // not notice.
        EXPECT_EQ(wallet.keys.size(), c.keys) << c.file;
        for (const auto& record : wallet.keys) {
            const auto secret = plain_secret(record.private_key, record.public_key);
            EXPECT_TRUE(secret) << c.file << " " << kesto::hex_encode(record.public_key);
        }
    }
}

}  // namespace
}  // namespace walletdat
