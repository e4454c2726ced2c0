#pragma once

#include <QString>

#include "services/user_error.h"

namespace kesto {

// A failure of the key vault. Every sentence of its failures is made here.
class VaultError : public UserError {
  public:
    using UserError::UserError;

    // libsodium or the random source can't start, so no key can be protected.
    static VaultError noProtectedKeyStore();
    // The key to store isn't 64 hexadecimal digits.
    static VaultError invalidKey();
    // The enclave key couldn't be made and sealed, or no passphrase was chosen for it.
    static VaultError couldNotProtectKey();
    // "wallet-key.bin" is missing, unreadable or too short to hold more than its public key.
    static VaultError noWalletKey();
    // "wallet-key.bin" holds more than a public key but isn't the 125 bytes of a wrapped key.
    static VaultError damagedWalletKey();
    // The passphrase was cancelled, or it or the wrapped key doesn't open.
    static VaultError passphraseRefused();
    // A stored public key isn't an uncompressed P-256 point.
    static VaultError invalidPublicKey();
    // A sealed box is shorter than its nonce and tag.
    static VaultError boxTooShort();
    // "enclave-wrap.bin" isn't in the form this program writes.
    static VaultError damagedEnclaveKey();
    // A vault file, or the vault's folder, at `path` is a symbolic link, which the vault never
    // follows: the file behind it may be anybody's, and deleting the link would leave it.
    static VaultError linkedFile(const QString& path);
    // A file operation failed: `action` of the file at `path`, named by its role in the wallet,
    // with the system's own sentence for `error` (an errno value). Screens show it as it is.
    enum class FileAction { read, write, remove };
    static VaultError fileFailure(FileAction action, const QString& path, int error);
    // A cryptographic operation failed for a reason of OpenSSL's; its first error text.
    static VaultError cryptoFailure();
};

}  // namespace kesto
