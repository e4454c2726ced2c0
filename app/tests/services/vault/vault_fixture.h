#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <qcoro/qcorotask.h>

#include <string>

#include "services/vault/key_vault.h"
#include "support/scripted_vault_prompt.h"
#include "support/wait_for_task.h"

namespace kesto {

inline constexpr char keyHex[] = "1f2e3d4c5b6a79880011223344556677c0ffee00deadbeef8badf00d5ca1ab1e";
inline constexpr char otherKeyHex[] =
    "a1b2c3d4e5f60718293a4b5c6d7e8f90123456789abcdef0fedcba9876543210";
inline constexpr char passphrase[] = "correct horse battery";

inline const char* refusedText =
    "The passphrase was cancelled or didn't match, so nothing was signed.";

inline QByteArray fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The names in the vault folder, temporary files included.
inline QStringList vaultEntries() {
    return QDir(vaultFolder())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The unwrapped key's text, driving the task to its end.
inline std::string unwrap(VaultPrompt& prompt, const QString& reason = QStringLiteral("test")) {
    const SecretBytes key = waitForTask(unwrapWalletKey(reason, prompt));
    return std::string(key.text());
}

// The message of the VaultError that `action` throws, or "no error".
template <typename Action>
std::string vaultErrorOf(Action&& action) {
    try {
        action();
    } catch (const VaultError& error) {
        return error.message().toStdString();
    }
    return "no error";
}

inline std::string unwrapErrorOf(VaultPrompt& prompt) {
    return vaultErrorOf([&] { unwrap(prompt); });
}

// Every test starts and ends with an empty vault folder; new vaults use the least Argon2id
// cost so that tests run fast.
class VaultTest : public ::testing::Test {
  protected:
    void SetUp() override { emptyVaultFolder(); }
    void TearDown() override { emptyVaultFolder(); }

    static void emptyVaultFolder() {
        for (const QString& name : vaultEntries()) {
            const QString path = vaultFolder() + u'/' + name;
            if (!QFile::remove(path)) QDir(path).removeRecursively();
        }
    }

    // Stores `hex` into a new vault whose passphrase is `passphrase`.
    void storeNew(const char* hex = keyHex) {
        prompt.choose(passphrase);
        waitForTask(storeWalletKey(QString::fromLatin1(hex), prompt, options));
    }

    static VaultOptions leastCost() {
        VaultOptions options;
        options.newVaultCost = PassphraseCost::minimum();
        return options;
    }

    VaultOptions options = leastCost();
    ScriptedVaultPrompt prompt;
};

}  // namespace kesto
