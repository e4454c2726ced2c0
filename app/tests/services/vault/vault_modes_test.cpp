#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "services/vault/key_vault.h"
#include "support/file_modes.h"
#include "vault_fixture.h"

// The vault's folder and files narrowed to their owner at start, as a copy or a restore may
// have left them wider.
namespace kesto {
namespace {

using test::modeOf;
using VaultModes = VaultTest;

void loosen() {
    ASSERT_EQ(::chmod(QFile::encodeName(vaultFolder()).constData(), 0755), 0);
    for (const QString& path : {walletKeyURL(), enclaveKeyURL()}) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    }
}

TEST_F(VaultModes, AWiderFolderAndFilesAreNarrowedAndNarrowerOnesKept) {
    storeNew();
    loosen();
    EXPECT_TRUE(narrowVaultModes());
    EXPECT_EQ(modeOf(vaultFolder()), S_IFDIR | 0700);
    EXPECT_EQ(modeOf(walletKeyURL()), S_IFREG | 0600);
    EXPECT_EQ(modeOf(enclaveKeyURL()), S_IFREG | 0600);

    ASSERT_EQ(::chmod(QFile::encodeName(walletKeyURL()).constData(), 0444), 0);
    EXPECT_TRUE(narrowVaultModes());
    EXPECT_EQ(modeOf(walletKeyURL()), S_IFREG | 0400);

    // No vault files yet: nothing to narrow, nothing to report.
    emptyVaultFolder();
    EXPECT_TRUE(narrowVaultModes());
}

TEST_F(VaultModes, AModeThatCannotBeNarrowedIsReportedAndTheRestNarrowed) {
    storeNew();
    loosen();
    std::vector<QString> tried;
    const auto refuseFolder = [&](const char* path, mode_t mode) {
        tried.push_back(QFile::decodeName(path));
        if (tried.back() != vaultFolder()) return ::chmod(path, mode);
        errno = EPERM;
        return -1;
    };
    EXPECT_FALSE(narrowVaultModes(refuseFolder));
    EXPECT_EQ(tried, (std::vector<QString>{vaultFolder(), walletKeyURL(), enclaveKeyURL()}));
    EXPECT_EQ(modeOf(vaultFolder()), S_IFDIR | 0755);
    EXPECT_EQ(modeOf(walletKeyURL()), S_IFREG | 0600);
    EXPECT_EQ(modeOf(enclaveKeyURL()), S_IFREG | 0600);
    ASSERT_EQ(::chmod(QFile::encodeName(vaultFolder()).constData(), 0700), 0);
}

// A link stands where a file should: what it points to is no file of the vault's, and stays.
TEST_F(VaultModes, NothingIsNarrowedThroughALink) {
    const QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString target = elsewhere.filePath(QStringLiteral("other"));
    writeBytes(target, "someone's file");
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(target, walletKeyURL()));
    EXPECT_TRUE(narrowVaultModes());
    EXPECT_EQ(modeOf(target), S_IFREG | 0644);
}

}  // namespace
}  // namespace kesto
