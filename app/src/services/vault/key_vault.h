#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <qcoro/qcorotask.h>

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "services/secret_bytes.h"
#include "services/vault/enclave_stand_in.h"
#include "services/vault/vault_error.h"
#include "services/vault/vault_options.h"
#include "services/vault/vault_prompt.h"

namespace kesto {

// The key vault keeps the wallet's one private key in "wallet-key.bin", wrapped (P-256 ECDH,
// HKDF-SHA256, AES-256-GCM) for the enclave key of "enclave-wrap.bin", whose private half only
// the vault passphrase unseals. Storing asks nothing once the vault exists; every unwrap asks
// for the passphrase. Failures are thrown as VaultError.

// The vault's folder: "KESTO Wallet" in the XDG data folder (the home folder when there is
// none). Made with mode 0700 on the first use of either file path, unless it exists.
const QString& vaultFolder();
// The path of "wallet-key.bin" in the vault folder; its existence means a wallet is held.
const QString& walletKeyURL();
// The path of "enclave-wrap.bin" in the vault folder.
const QString& enclaveKeyURL();
// The HKDF salt of the wrapping key: the 28 bytes of a fixed label. Every build that must read
// a vault uses the same one.
const QByteArray& vaultSalt();

// Each byte as two lower-case hexadecimal digits, as text in a wiped buffer.
SecretBytes hexString(std::span<const std::uint8_t> bytes);
// The bytes of hexadecimal `text` (either case; zero bytes for the empty text), or nothing for
// an odd length or a character that isn't a hexadecimal digit.
std::optional<SecretBytes> hexBytes(QStringView text);
// The UTF-8 bytes of `text`.
QByteArray utf8Data(QStringView text);

// Wraps the 32-byte key given as 64 hexadecimal digits (either case) and writes it to
// "wallet-key.bin", replacing any earlier one. When there is no "enclave-wrap.bin" yet it makes
// the enclave key first: `prompt` asks the user to choose the vault passphrase (asked again
// while a choice is refused), then a worker thread times Argon2id for the new vault's cost
// and seals the key (about a second), so the main thread keeps running; otherwise nothing is
// asked. Runs on the main thread; `keyHex` is read before the first suspension, and `prompt`
// must outlive the task.
// Throws VaultError: noProtectedKeyStore (checked first), invalidKey, couldNotProtectKey
// (passphrase choice cancelled, or the seal failed), a file failure, damagedEnclaveKey.
QCoro::Task<> storeWalletKey(QStringView keyHex, VaultPrompt& prompt, VaultOptions options = {});

// The wallet key as 64 lower-case hexadecimal digits. Reads both files, asks `prompt` for the
// passphrase with `reason` on the caller's thread, which must be the main thread, then
// unseals the enclave key and unwraps on a worker thread (Argon2id, ECDH, HKDF, AES-GCM), so the
// main thread keeps running. `prompt` is asked before the first suspension, so it need only
// outlive the call. Nothing on disk changes.
// Throws VaultError: linkedFile (either file or the folder is a link), noWalletKey
// ("wallet-key.bin" missing, unreadable, or of 65 bytes or fewer), damagedWalletKey (any other
// length than the 125 this program writes: read no further), invalidPublicKey, a file failure
// or damagedEnclaveKey for "enclave-wrap.bin", passphraseRefused (cancelled, wrong passphrase,
// or altered bytes).
QCoro::Task<SecretBytes> unwrapWalletKey(QString reason, VaultPrompt& prompt);

// Narrows the vault's folder to 0700 and its two files to 0600 where they are wider (as a copy,
// a restore or an older build may leave them), never through a link. `changeMode` is chmod;
// tests make it fail. Returns: whether nothing is left wider than that.
bool narrowVaultModes(const ModeChange& changeMode = ::chmod);

// Deletes "wallet-key.bin", then "enclave-wrap.bin", so that the next store asks for a new
// passphrase instead of sealing the new wallet under the old one. A file that isn't there is
// no failure; any other failure is thrown (and "enclave-wrap.bin" is kept when the first
// deletion fails), and so is a link in place of either: deleting it would keep the key behind.
void removeWalletKey();

// The enclave key's public key, read from "enclave-wrap.bin"; when there is no such file, a
// new enclave key is made (asking `prompt` to choose the passphrase, sealed on a worker) and its
// file written. Any other failure to read the file is thrown and no new key is made. Used by
// storeWalletKey.
QCoro::Task<P256PublicKey> enclavePublicKey(VaultPrompt& prompt, VaultOptions options = {});

}  // namespace kesto
