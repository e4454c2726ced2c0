/*
 * Checks how the vault puts its files on disk: their modes, that a file is replaced whole or left
 * as it was, what a refused write says and how much a read takes in. Most tests store a key
 * through the fixture's options and scripted prompt and then look at the folder itself, while
 * others call the file helpers directly. The beforeReplace hook runs between the writing of a
 * temporary file and its rename, so a test can look at the folder at that moment or throw there.
 */
#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>

#include <stdexcept>

#include "services/vault/key_vault.h"
#include "services/vault/vault_files.h"
#include "support/file_modes.h"
#include "support/file_size_limit.h"
#include "vault_fixture.h"

namespace kesto {
namespace {

using VaultFiles = VaultTest;

using test::modeOf;
using test::Umask;

// A type of its own rather than a VaultError, so EXPECT_THROW matches what the hook threw and not
// a failure the vault reports itself.
struct Crash : std::runtime_error {
    Crash() : std::runtime_error("crashed before the rename") {}
};

TEST_F(VaultFiles, FolderIs0700AndFilesAre0600) {
    storeNew();
    EXPECT_EQ(modeOf(vaultFolder()), S_IFDIR | 0700);
    EXPECT_EQ(modeOf(walletKeyURL()), S_IFREG | 0600);
    EXPECT_EQ(modeOf(enclaveKeyURL()), S_IFREG | 0600);
}

TEST_F(VaultFiles, NewContentsAre0600BeforeTheyReplaceTheOld) {
    // With no umask a file created with the default mode would be readable by everyone.
    Umask open(0);
    std::vector<std::pair<QString, mode_t>> seen;
    options.beforeReplace = [&] {
        for (const QString& name : vaultEntries()) {
            // Temporary names start with a dot and final names don't, so the enclave key, already
            // renamed when the wallet key's turn comes, isn't counted.
            if (name.startsWith(u'.')) seen.emplace_back(name, modeOf(vaultFolder() + u'/' + name));
        }
    };
    storeNew();
    // A new vault replaces two files, the enclave key first. A temporary file left over from the
    // first would be seen again at the second call and make this three.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].first.startsWith(".enclave-wrap.bin.")) << seen[0].first.toStdString();
    EXPECT_TRUE(seen[1].first.startsWith(".wallet-key.bin.")) << seen[1].first.toStdString();
    for (const auto& [name, mode] : seen) EXPECT_EQ(mode, S_IFREG | 0600) << name.toStdString();
    EXPECT_EQ(modeOf(walletKeyURL()), S_IFREG | 0600);
    EXPECT_EQ(modeOf(enclaveKeyURL()), S_IFREG | 0600);
}

TEST_F(VaultFiles, ACrashBeforeTheRenameLeavesTheOldWalletKeyWhole) {
    storeNew();
    const QByteArray wallet = fileBytes(walletKeyURL());
    options.beforeReplace = [] { throw Crash(); };
    EXPECT_THROW(waitForTask(storeWalletKey(QString::fromLatin1(otherKeyHex), prompt, options)),
                 Crash);
    EXPECT_EQ(fileBytes(walletKeyURL()), wallet);
    // The listing includes hidden files, so it also shows that the temporary file was removed as
    // the exception passed through.
    EXPECT_EQ(vaultEntries(), (QStringList{"enclave-wrap.bin", "wallet-key.bin"}));
    prompt.passphrases.push_back(passphrase);
    EXPECT_EQ(unwrap(prompt), keyHex);
}

TEST_F(VaultFiles, ACrashBeforeTheRenameOfANewEnclaveKeyLeavesNoVault) {
    options.beforeReplace = [] { throw Crash(); };
    prompt.choose(passphrase);
    EXPECT_THROW(waitForTask(storeWalletKey(QString::fromLatin1(keyHex), prompt, options)), Crash);
    // The enclave key is the first file a new vault writes, so the throw comes before either file
    // has its final name.
    EXPECT_TRUE(vaultEntries().isEmpty());
}

TEST_F(VaultFiles, ReplacesAFileWholeAndReportsWhatFails) {
    const QString path = vaultFolder() + "/file.bin";
    writeVaultFile(path, "first contents");
    writeVaultFile(path, "second");
    EXPECT_EQ(fileBytes(path), "second");
    EXPECT_EQ(readVaultFile(path, 6), QByteArray("second"));
    // An absent file gives nullopt, which a caller can tell from a file that is there but empty.
    EXPECT_EQ(readVaultFile(vaultFolder() + "/absent.bin", 6), std::nullopt);

    removeVaultFile(path);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_NO_THROW(removeVaultFile(path));

    const QString missingFolder = vaultFolder() + "/absent/file.bin";
    // The write doesn't create missing folders. A file with no role in the vault is named by the
    // last part of its path.
    EXPECT_EQ(vaultErrorOf([&] { writeVaultFile(missingFolder, "x"); }),
              "Couldn't save file.bin: No such file or directory.");
    EXPECT_TRUE(vaultEntries().isEmpty());
}

// A write the disk refuses leaves no vault file and no temporary one, and says which of the
// wallet's files couldn't be saved in the words a screen shows.
TEST_F(VaultFiles, AFailingWriteLeavesNothingAndNamesTheFilesRole) {
    {
        const test::FileSizeLimit full(0);
        EXPECT_EQ(vaultErrorOf([&] { storeNew(); }),
                  "Couldn't save the wallet's protected key store: File too large.");
    }
    EXPECT_TRUE(vaultEntries().isEmpty());

    prompt.choose(passphrase);
    // Asking for the public key alone creates the enclave key file. The store under the limit then
    // has only the wallet key's file left to write, so the message names that one.
    ASSERT_NO_THROW(waitForTask(enclavePublicKey(prompt, options)));
    {
        const test::FileSizeLimit full(0);
        EXPECT_EQ(vaultErrorOf([&] {
                      waitForTask(storeWalletKey(QString::fromLatin1(keyHex), prompt, options));
                  }),
                  "Couldn't save the wallet key: File too large.");
    }
    EXPECT_EQ(vaultEntries(), QStringList{"enclave-wrap.bin"});
}

// A file is read no further than one byte past the longest the caller takes, however long it
// is, even when it never ends.
TEST_F(VaultFiles, ReadsNoFurtherThanOneBytePastTheLongestTaken) {
    const QString path = vaultFolder() + "/file.bin";
    writeVaultFile(path, "12345");
    struct Case {
        qsizetype largest;
        QByteArray read;
    };
    // Five bytes are on disk, so a read returns the smaller of 5 and largest + 1 bytes: 4 gives
    // all five, 3 gives four and 0 gives one. The extra byte lets a caller tell a file that is too
    // long from one that just fits.
    const Case cases[] = {{5, "12345"}, {6, "12345"}, {4, "12345"}, {3, "1234"}, {0, "1"}};
    for (const Case& c : cases) EXPECT_EQ(readVaultFile(path, c.largest), c.read) << c.largest;
    EXPECT_EQ(readVaultFile(QStringLiteral("/dev/zero"), 125), QByteArray(126, '\0'));
}

}  // namespace
}  // namespace kesto
