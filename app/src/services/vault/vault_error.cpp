/*
 * Makes the vault's failures, each a `VaultError` around one finished sentence. Most are fixed
 * texts; the file failures are put together from the path, the action and an errno value, and
 * `cryptoFailure` takes its text from OpenSSL's error queue and empties it. That one must
 * therefore be made on the thread where the call failed, before other OpenSSL calls change the
 * queue.
 */
#include "services/vault/vault_error.h"

#include <QFileInfo>

#include <openssl/err.h>

#include <array>
#include <system_error>

namespace kesto {

VaultError VaultError::noProtectedKeyStore() {
    return VaultError(QStringLiteral(
        "This computer has no protected key store, which the wallet needs to protect your key."));
}

VaultError VaultError::invalidKey() {
    return VaultError(QStringLiteral("invalid key"));
}

VaultError VaultError::couldNotProtectKey() {
    return VaultError(QStringLiteral("could not protect the key"));
}

VaultError VaultError::noWalletKey() {
    return VaultError(QStringLiteral("No wallet key on this computer."));
}

VaultError VaultError::damagedWalletKey() {
    return VaultError(QStringLiteral("wallet-key.bin is damaged"));
}

VaultError VaultError::passphraseRefused() {
    return VaultError(
        QStringLiteral("The passphrase was cancelled or didn't match, so nothing was signed."));
}

VaultError VaultError::invalidPublicKey() {
    return VaultError(QStringLiteral("invalid P-256 public key"));
}

VaultError VaultError::boxTooShort() {
    return VaultError(QStringLiteral("the sealed box is too short"));
}

VaultError VaultError::damagedEnclaveKey() {
    return VaultError(QStringLiteral("enclave-wrap.bin is damaged"));
}

VaultError VaultError::linkedFile(const QString& path) {
    return VaultError(QStringLiteral("%1 is a link, which the vault doesn't follow")
                          .arg(QFileInfo(path).fileName()));
}

// Writing "wallet-key.bin" on a full disk (ENOSPC) gives "Couldn't save the wallet key: No space
// left on device." A file without a role here goes by its own name, without the folder.
VaultError VaultError::fileFailure(FileAction action, const QString& path, int error) {
    const QString name = QFileInfo(path).fileName();
    const QString role = name == u"wallet-key.bin" ? QStringLiteral("the wallet key")
                         : name == u"enclave-wrap.bin"
                             ? QStringLiteral("the wallet's protected key store")
                             : name;
    const QString verb = action == FileAction::read    ? QStringLiteral("read")
                         : action == FileAction::write ? QStringLiteral("save")
                                                       : QStringLiteral("delete");
    // std::generic_category's text is strerror's, without strerror's shared buffer.
    const std::string sentence = std::generic_category().message(error);
    // Filling the three places in one call keeps a "%1" inside a file name from being replaced in
    // turn.
    return VaultError(
        QStringLiteral("Couldn't %1 %2: %3.").arg(verb, role, QString::fromStdString(sentence)));
}

VaultError VaultError::cryptoFailure() {
    // This takes the oldest entry, the first error recorded; the rest are dropped so that they
    // can't explain a later failure. The code is 0 when OpenSSL recorded nothing, as when a size
    // check in this program failed.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return VaultError(QStringLiteral("the cryptographic library failed"));
    std::array<char, 256> text{};
    ERR_error_string_n(code, text.data(), text.size());
    return VaultError(QString::fromUtf8(text.data()));
}

}  // namespace kesto
