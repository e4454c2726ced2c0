#include "services/vault/key_vault.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <openssl/rand.h>

#include <qcoro/qcorofuture.h>
#include <sodium.h>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <system_error>
#include <utility>
#include <variant>

#include "services/log_text.h"
#include "services/private_files.h"
#include "services/vault/stack_wipe.h"
#include "services/vault/vault_crypto.h"
#include "services/vault/vault_files.h"
#include "services/vault/vault_log.h"

namespace kesto {
namespace {

// "wallet-key.bin", 125 bytes, no header:
//
//   offset  length  content
//        0      65  ephemeral P-256 public key, X9.63 uncompressed
//       65      12  AES-256-GCM nonce
//       77      32  ciphertext of the 32-byte private key
//      109      16  tag
//
// The box's key is HKDF-SHA256 of the ECDH secret of the ephemeral key and the enclave key,
// salt `vaultSalt`, empty info; it has no associated data. `storeWalletKey` writes this form
// and `unwrapWalletKey` reads it.
constexpr qsizetype ephemeralKeySize = p256PublicKeySize;
constexpr std::size_t walletKeySize = 32;
constexpr qsizetype walletKeyFileSize =
    ephemeralKeySize + boxNonceSize + walletKeySize + boxTagSize;
static_assert(walletKeyFileSize == 125);

constexpr mode_t ownerFolderMode = 0700;
constexpr mode_t ownerFileMode = 0600;

constexpr char16_t saltLabel[] = u"app.kesto.wallet.wrapped.key";
static_assert(std::size(saltLabel) - 1 == 28);

SecretBytes wrappingKey(const P256PrivateKey& own, const P256PublicKey& peer) {
    return hkdfSha256(own.sharedSecret(peer), vaultSalt(), boxKeySize);
}

int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// The half of an unwrap that runs on a worker thread; its inputs and its outcome.
struct UnwrapWork {
    EnclaveStandIn standIn;
    SecretBytes passphrase;
    P256PublicKey ephemeralKey;
    QByteArray box;
    std::variant<std::monostate, SecretBytes, VaultError> outcome;

    void run() noexcept {
        // Nothing the unwrap computed stays on this worker thread's stack once it is done.
        const StackWipe wipe;
        try {
            outcome = unwrap();
        } catch (const VaultError& error) {
            outcome = error;
        } catch (...) {
            // Memory running out in the middle of the key agreement fails it like a refusal.
            qCDebug(lcVault).noquote()
                << "Unwrapping the wallet key failed:" << loggableFailure(std::current_exception());
            outcome = VaultError::passphraseRefused();
        }
    }

    SecretBytes unwrap() const {
        const std::optional<P256PrivateKey> enclaveKey = standIn.unseal(passphrase);
        if (!enclaveKey) throw VaultError::passphraseRefused();
        // A key agreement that fails is a refusal, as a failed presence check would be.
        SecretBytes key = [&] {
            try {
                return wrappingKey(*enclaveKey, ephemeralKey);
            } catch (const VaultError& error) {
                qCDebug(lcVault).noquote()
                    << "The key agreement failed:" << loggable(error.message());
                throw VaultError::passphraseRefused();
            }
        }();
        const std::optional<SecretBytes> plaintext = openBox(key, box);
        if (!plaintext) throw VaultError::passphraseRefused();
        return hexString(plaintext->span());
    }
};

// The half of a new enclave key that runs on a worker thread: the cost's timing and the seal,
// about a second of Argon2id.
struct CreationWork {
    SecretBytes passphrase;
    std::optional<PassphraseCost> cost;
    std::variant<std::monostate, EnclaveStandIn, VaultError> outcome;

    void run() noexcept {
        // The passphrase's key and the new scalar stay on no worker's stack.
        const StackWipe wipe;
        try {
            outcome =
                EnclaveStandIn::create(passphrase, cost ? *cost : tunedPassphraseCost(unwrapTakes));
        } catch (const VaultError& error) {
            outcome = error;
        } catch (...) {
            qCDebug(lcVault).noquote()
                << "Making the enclave key failed:" << loggableFailure(std::current_exception());
            outcome = VaultError::couldNotProtectKey();
        }
    }

    // What one unwrap of a new vault costs on this machine, about: what a guess at the
    // passphrase costs too.
    static constexpr std::chrono::seconds unwrapTakes{1};
};

// Wraps `key` for `enclaveKey` and writes "wallet-key.bin".
void wrapWalletKey(const SecretBytes& key, const P256PublicKey& enclaveKey,
                   const VaultOptions& options) {
    // The key's wrapping key stays on no stack.
    const StackWipe wipe;
    // The enclave's private half isn't needed to wrap, so storing asks nothing more.
    const P256PrivateKey ephemeralKey = P256PrivateKey::generate();
    // Layout: see the table above.
    QByteArray contents = ephemeralKey.publicKey().x963();
    contents.append(sealBox(wrappingKey(ephemeralKey, enclaveKey), key.span()));
    writeVaultFile(walletKeyURL(), contents, options.beforeReplace);
}

}  // namespace

const QString& vaultFolder() {
    static const QString folder = [] {
        QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (base.isEmpty()) base = QDir::homePath();
        QString path = base + QStringLiteral("/KESTO Wallet");
        createPrivateFolder(path);
        return path;
    }();
    return folder;
}

const QString& walletKeyURL() {
    static const QString path = vaultFolder() + QStringLiteral("/wallet-key.bin");
    return path;
}

const QString& enclaveKeyURL() {
    static const QString path = vaultFolder() + QStringLiteral("/enclave-wrap.bin");
    return path;
}

const QByteArray& vaultSalt() {
    static const QByteArray salt = utf8Data(saltLabel);
    return salt;
}

SecretBytes hexString(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    SecretBytes text(bytes.size() * 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text.data()[2 * i] = static_cast<std::uint8_t>(digits[bytes[i] >> 4]);
        text.data()[2 * i + 1] = static_cast<std::uint8_t>(digits[bytes[i] & 0x0F]);
    }
    return text;
}

std::optional<SecretBytes> hexBytes(QStringView text) {
    if (text.size() % 2 != 0) return std::nullopt;
    SecretBytes bytes(static_cast<std::size_t>(text.size() / 2));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = hexDigit(text[2 * i].unicode());
        const int low = hexDigit(text[2 * i + 1].unicode());
        if (high < 0 || low < 0) return std::nullopt;
        bytes.data()[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return bytes;
}

QByteArray utf8Data(QStringView text) {
    return text.toUtf8();
}

bool protectedKeyStoreReady() {
    return sodium_init() >= 0 && RAND_status() == 1;
}

QCoro::Task<P256PublicKey> enclavePublicKey(VaultPrompt& prompt, VaultOptions options) {
    // Only a missing file makes a new key: replacing one that merely can't be read now would
    // lose the key that opens the wallet already wrapped for it.
    if (const std::optional<QByteArray> bytes =
            readVaultFile(enclaveKeyURL(), EnclaveStandIn::fileSize)) {
        co_return EnclaveStandIn::fromFileBytes(*bytes).publicKey();
    }
    QString refusal;
    while (true) {
        std::optional<PassphraseChoice> choice = prompt.choosePassphrase(refusal);
        if (!choice) throw VaultError::couldNotProtectKey();
        if (const std::optional<QString> refused = passphraseChoiceRefusal(*choice)) {
            refusal = *refused;
            continue;
        }
        auto work = std::make_shared<CreationWork>(
            CreationWork{std::move(choice->passphrase), options.newVaultCost, {}});
        choice.reset();
        // Named, not awaited as a temporary (g++ 12 would release `work` once too often).
        QFuture<void> done = QtConcurrent::run([work] { work->run(); });
        co_await done;
        if (auto* error = std::get_if<VaultError>(&work->outcome)) throw *error;
        const EnclaveStandIn& standIn = std::get<EnclaveStandIn>(work->outcome);
        writeVaultFile(enclaveKeyURL(), standIn.fileBytes(), options.beforeReplace);
        co_return standIn.publicKey();
    }
}

QCoro::Task<> storeWalletKey(QStringView keyHex, VaultPrompt& prompt, VaultOptions options) {
    if (!options.keyStoreReady()) throw VaultError::noProtectedKeyStore();
    // Read before the first suspension: the caller's text need only outlive the call.
    const std::optional<SecretBytes> key = hexBytes(keyHex);
    if (!key || key->size() != walletKeySize) throw VaultError::invalidKey();

    QCoro::Task<P256PublicKey> enclave = enclavePublicKey(prompt, options);
    const P256PublicKey enclaveKey = co_await std::move(enclave);
    wrapWalletKey(*key, enclaveKey, options);
}

QCoro::Task<SecretBytes> unwrapWalletKey(QString reason, VaultPrompt& prompt) {
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    if (!protectedKeyStoreReady()) throw VaultError::noProtectedKeyStore();

    // Layout: see the table above. A link is said as such, not as a missing key.
    refuseLinks(walletKeyURL());
    std::optional<QByteArray> wrapped;
    try {
        wrapped = readVaultFile(walletKeyURL(), walletKeyFileSize);
    } catch (const VaultError& error) {
        qCDebug(lcVault).noquote()
            << "Reading the wrapped key failed:" << loggable(error.message());
        throw VaultError::noWalletKey();
    }
    if (!wrapped || wrapped->size() <= ephemeralKeySize) throw VaultError::noWalletKey();
    // Cut short or grown, it holds a key no longer: the passphrase isn't asked for in vain.
    if (wrapped->size() != walletKeyFileSize) throw VaultError::damagedWalletKey();
    P256PublicKey ephemeralKey =
        P256PublicKey::fromX963(QByteArrayView(*wrapped).first(ephemeralKeySize));
    QByteArray box = wrapped->sliced(ephemeralKeySize);

    const std::optional<QByteArray> standInBytes =
        readVaultFile(enclaveKeyURL(), EnclaveStandIn::fileSize);
    if (!standInBytes) {
        throw VaultError::fileFailure(VaultError::FileAction::read, enclaveKeyURL(), ENOENT);
    }
    EnclaveStandIn standIn = EnclaveStandIn::fromFileBytes(*standInBytes);

    std::optional<SecretBytes> passphrase = prompt.askPassphrase(reason);
    if (!passphrase) throw VaultError::passphraseRefused();

    auto work = std::make_shared<UnwrapWork>(UnwrapWork{
        std::move(standIn), std::move(*passphrase), std::move(ephemeralKey), std::move(box), {}});
    passphrase.reset();
    // Named, not awaited as a temporary: g++ 12 destroys the temporaries of a co_await operand
    // twice, which here would release `work` once too often.
    QFuture<void> done = QtConcurrent::run([work] { work->run(); });
    co_await done;
    if (auto* error = std::get_if<VaultError>(&work->outcome)) throw *error;
    co_return std::move(std::get<SecretBytes>(work->outcome));
}

bool narrowVaultModes(const ModeChange& changeMode) {
    // Only what is there and is what it should be: a link is refused when it is used, and its
    // target is nobody's business here.
    const auto narrow = [&](const QString& path, mode_t type, mode_t mode) {
        const QByteArray native = QFile::encodeName(path);
        struct stat status {};
        if (::lstat(native.constData(), &status) != 0 || (status.st_mode & S_IFMT) != type) {
            return true;
        }
        const mode_t current = status.st_mode & 07777;
        if ((current & ~mode) == 0) return true;
        if (changeMode(native.constData(), current & mode) == 0) return true;
        qCDebug(lcVault).noquote()
            << "Narrowing" << QFileInfo(path).fileName()
            << "failed:" << QString::fromStdString(std::generic_category().message(errno));
        return false;
    };
    bool narrowed = narrow(vaultFolder(), S_IFDIR, ownerFolderMode);
    for (const QString& path : {walletKeyURL(), enclaveKeyURL()}) {
        narrowed = narrow(path, S_IFREG, ownerFileMode) && narrowed;
    }
    return narrowed;
}

void removeWalletKey() {
    // Both looked at first: nothing is deleted while either is a link.
    refuseLinks(walletKeyURL());
    refuseLinks(enclaveKeyURL());
    removeVaultFile(walletKeyURL());
    removeVaultFile(enclaveKeyURL());
}

}  // namespace kesto
