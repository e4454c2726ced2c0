#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <string>

#include "services/vault/key_vault.h"
#include "vault_fixture.h"

// Links in place of the vault's files or its folder: never followed, never deleted.
namespace kesto {
namespace {

using VaultLinks = VaultTest;

std::string linkRefusal(const QString& name) {
    return name.toStdString() + " is a link, which the vault doesn't follow";
}

// Reading, storing and removing each refuse a linked file by its name, ask nothing, and leave
// both the link and the file it points to as they were.
TEST_F(VaultLinks, ALinkedFileIsRefusedAndWhatItPointsToStays) {
    storeNew();
    const QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    for (const QString& path : {walletKeyURL(), enclaveKeyURL()}) {
        const QString name = QFileInfo(path).fileName();
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = fileBytes(path);
        const QString target = elsewhere.filePath(name);
        writeBytes(target, bytes);
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::link(target, path));

        EXPECT_EQ(unwrapErrorOf(prompt), linkRefusal(name));
        EXPECT_EQ(
            vaultErrorOf([&] {
                waitForTask(storeWalletKey(QString::fromLatin1(otherKeyHex), prompt, options));
            }),
            linkRefusal(name));
        EXPECT_EQ(vaultErrorOf([] { removeWalletKey(); }), linkRefusal(name));

        EXPECT_TRUE(QFileInfo(path).isSymLink());
        EXPECT_EQ(fileBytes(target), bytes);
        EXPECT_EQ(vaultEntries(), (QStringList{"enclave-wrap.bin", "wallet-key.bin"}));
        ASSERT_TRUE(QFile::remove(path));
        writeBytes(path, bytes);
    }
    // A link to a file that never ends is refused without reading a byte of it.
    ASSERT_TRUE(QFile::remove(walletKeyURL()));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), walletKeyURL()));
    EXPECT_EQ(unwrapErrorOf(prompt), linkRefusal(QStringLiteral("wallet-key.bin")));
    EXPECT_TRUE(prompt.reasonsAsked.empty());
}

// The folder itself a link to another: every file operation refuses it by its name.
TEST_F(VaultLinks, ALinkedFolderIsRefused) {
    storeNew();
    const QByteArray wallet = fileBytes(walletKeyURL());
    const QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString moved = elsewhere.filePath(QStringLiteral("moved"));
    ASSERT_TRUE(QDir().rename(vaultFolder(), moved));
    ASSERT_TRUE(QFile::link(moved, vaultFolder()));
    // The folder goes back before the fixture empties it, whatever the checks say.
    struct Restore {
        QString moved;
        ~Restore() {
            QFile::remove(vaultFolder());
            QDir().rename(moved, vaultFolder());
        }
    } restore{moved};

    const std::string refusal = linkRefusal(QStringLiteral("KESTO Wallet"));
    EXPECT_EQ(unwrapErrorOf(prompt), refusal);
    EXPECT_EQ(vaultErrorOf([&] {
                  waitForTask(storeWalletKey(QString::fromLatin1(otherKeyHex), prompt, options));
              }),
              refusal);
    EXPECT_EQ(vaultErrorOf([] { removeWalletKey(); }), refusal);
    EXPECT_EQ(fileBytes(moved + QStringLiteral("/wallet-key.bin")), wallet);
    EXPECT_EQ(QDir(moved).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"enclave-wrap.bin", "wallet-key.bin"}));
    EXPECT_TRUE(prompt.reasonsAsked.empty());
}

}  // namespace
}  // namespace kesto
