#include "services/vault/enclave_stand_in.h"

#include <openssl/rand.h>
#include <sodium.h>
#include <time.h>

#include <algorithm>
#include <cmath>

#include "services/vault/stack_wipe.h"
#include "services/vault/vault_error.h"
#include "services/vault/vault_log.h"

namespace kesto {
namespace {

// "enclave-wrap.bin", 154 bytes:
//
//   offset  length  content
//        0       4  magic "KVEK"
//        4       1  version, 1
//        5       4  Argon2id passes, big-endian
//        9       4  Argon2id memory in KiB, big-endian
//       13      16  Argon2id salt
//       29      65  public key, X9.63 uncompressed
//       94      60  AES-256-GCM box of the 32-byte private scalar: nonce 12, ciphertext 32,
//                   tag 16; its key is Argon2id13 of the passphrase (32 bytes), and bytes 0
//                   to 93 are its associated data
//
// The writer (`create`) and the reader (`fromFileBytes`) below follow this table.
constexpr char magic[] = {'K', 'V', 'E', 'K'};
constexpr std::uint8_t version = 1;
constexpr qsizetype versionOffset = 4;
constexpr qsizetype passesOffset = 5;
constexpr qsizetype memoryOffset = 9;
constexpr qsizetype saltOffset = 13;
constexpr qsizetype saltSize = crypto_pwhash_SALTBYTES;
constexpr qsizetype publicKeyOffset = saltOffset + saltSize;
constexpr qsizetype boxOffset = publicKeyOffset + p256PublicKeySize;
constexpr qsizetype fileSize = EnclaveStandIn::fileSize;
static_assert(saltSize == 16 && boxOffset == 94 &&
              boxOffset + static_cast<qsizetype>(boxNonceSize + p256ScalarSize + boxTagSize) ==
                  fileSize);

// The most a file may ask of Argon2id, so that a planted one can't make every unwrap run for
// long or take much of the machine's memory: four times the memory this program asks for, and
// the most passes a fast machine gives a new vault (some 1.4 s here, 4 s on a machine three
// times slower).
constexpr std::uint32_t maximumPasses = PassphraseCost::mostPasses;
constexpr std::uint32_t maximumMemoryKiB = 4 * PassphraseCost::standard().memoryKiB;
static_assert(PassphraseCost::standard().passes == PassphraseCost::fewestPasses);

void putBigEndian(QByteArray& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.append(static_cast<char>((value >> shift) & 0xFF));
    }
}

std::uint32_t bigEndianAt(QByteArrayView bytes, qsizetype offset) {
    std::uint32_t value = 0;
    for (qsizetype i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<std::uint8_t>(bytes[offset + i]);
    }
    return value;
}

// The sealing key: Argon2id of the passphrase, or nothing when Argon2id can't run.
std::optional<SecretBytes> sealingKey(const SecretBytes& passphrase, QByteArrayView salt,
                                      PassphraseCost cost) {
    if (sodium_init() < 0) return std::nullopt;
    SecretBytes key(boxKeySize);
    // An empty buffer has no address, and libsodium wants one even for no bytes.
    const char* text = passphrase.empty() ? "" : reinterpret_cast<const char*>(passphrase.data());
    const int failed = crypto_pwhash(key.data(), key.size(), text, passphrase.size(),
                                     reinterpret_cast<const unsigned char*>(salt.data()),
                                     cost.passes, static_cast<std::size_t>(cost.memoryKiB) * 1024,
                                     crypto_pwhash_ALG_ARGON2ID13);
    // libsodium's BLAKE2b leaves the output in a buffer of its frame: gone before the key is.
    wipeStackBelow();
    if (failed != 0) return std::nullopt;
    return key;
}

}  // namespace

std::uint32_t passesFor(std::chrono::nanoseconds aim, std::chrono::nanoseconds onePass,
                        std::chrono::nanoseconds twoPasses) {
    const std::chrono::nanoseconds perPass = twoPasses - onePass;
    const std::chrono::nanoseconds setUp = onePass - perPass;
    // Timings too close to tell a pass from the setting up: every run counted as passes.
    const double passes =
        perPass.count() > 0 && setUp.count() >= 0
            ? static_cast<double>((aim - setUp).count()) / perPass.count()
            : static_cast<double>(aim.count()) / std::max<std::int64_t>(onePass.count(), 1);
    return static_cast<std::uint32_t>(std::clamp(std::lround(passes),
                                                 static_cast<long>(PassphraseCost::fewestPasses),
                                                 static_cast<long>(PassphraseCost::mostPasses)));
}

PassphraseCost tunedPassphraseCost(std::chrono::nanoseconds aim) {
    // Timed on a passphrase and salt of no one's: nothing secret is derived.
    const SecretBytes sample(8);
    const QByteArray salt(saltSize, '\0');
    // The thread's processor time, not the wall clock's: on a busy machine the wall clock
    // counts other programs' turns, and would give the vault too few passes.
    const auto threadTime = [] {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    const auto timed = [&](std::uint32_t passes) -> std::optional<std::chrono::nanoseconds> {
        const std::chrono::nanoseconds start = threadTime();
        const PassphraseCost cost{passes, PassphraseCost::standard().memoryKiB};
        if (!sealingKey(sample, salt, cost)) return std::nullopt;
        return threadTime() - start;
    };
    const std::optional<std::chrono::nanoseconds> one = timed(1);
    const std::optional<std::chrono::nanoseconds> two = timed(2);
    PassphraseCost cost = PassphraseCost::standard();
    // Without Argon2id the seal fails anyway, and says so.
    if (!one || !two) return cost;
    cost.passes = passesFor(aim, *one, *two);
    qCDebug(lcVault).noquote()
        << "Argon2id at" << cost.memoryKiB / 1024 << "MiB took"
        << std::chrono::duration_cast<std::chrono::milliseconds>(*one).count()
        << "ms at one pass and"
        << std::chrono::duration_cast<std::chrono::milliseconds>(*two).count()
        << "ms at two: a new vault gets" << cost.passes << "passes";
    return cost;
}

EnclaveStandIn EnclaveStandIn::create(const SecretBytes& passphrase, PassphraseCost cost) {
    const P256PrivateKey key = P256PrivateKey::generate();
    const P256PublicKey publicKey = key.publicKey();

    // Layout: see the table above.
    QByteArray bytes;
    bytes.reserve(fileSize);
    bytes.append(magic, sizeof magic);
    bytes.append(static_cast<char>(version));
    putBigEndian(bytes, cost.passes);
    putBigEndian(bytes, cost.memoryKiB);
    QByteArray salt(saltSize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), saltSize) != 1) {
        throw VaultError::couldNotProtectKey();
    }
    bytes.append(salt);
    bytes.append(publicKey.x963());

    const std::optional<SecretBytes> sealKey = sealingKey(passphrase, salt, cost);
    if (!sealKey) throw VaultError::couldNotProtectKey();
    bytes.append(sealBox(*sealKey, key.scalar().span(), bytes));
    return EnclaveStandIn(std::move(bytes), cost, publicKey);
}

EnclaveStandIn EnclaveStandIn::fromFileBytes(QByteArrayView bytes) {
    // Layout: see the table above.
    if (bytes.size() != fileSize ||
        bytes.first(sizeof magic) != QByteArrayView(magic, sizeof magic) ||
        static_cast<std::uint8_t>(bytes[versionOffset]) != version) {
        throw VaultError::damagedEnclaveKey();
    }
    const PassphraseCost cost{bigEndianAt(bytes, passesOffset), bigEndianAt(bytes, memoryOffset)};
    const PassphraseCost least = PassphraseCost::minimum();
    if (cost.passes < least.passes || cost.passes > maximumPasses ||
        cost.memoryKiB < least.memoryKiB || cost.memoryKiB > maximumMemoryKiB) {
        throw VaultError::damagedEnclaveKey();
    }
    try {
        P256PublicKey publicKey =
            P256PublicKey::fromX963(bytes.sliced(publicKeyOffset, p256PublicKeySize));
        return EnclaveStandIn(bytes.toByteArray(), cost, std::move(publicKey));
    } catch (const VaultError&) {
        throw VaultError::damagedEnclaveKey();
    }
}

std::optional<P256PrivateKey> EnclaveStandIn::unseal(const SecretBytes& passphrase) const {
    const QByteArrayView bytes(fileBytes_);
    const std::optional<SecretBytes> sealKey =
        sealingKey(passphrase, bytes.sliced(saltOffset, saltSize), cost_);
    if (!sealKey) return std::nullopt;
    const std::optional<SecretBytes> scalar =
        openBox(*sealKey, bytes.sliced(boxOffset), bytes.first(boxOffset));
    if (!scalar || scalar->size() != p256ScalarSize) return std::nullopt;
    return P256PrivateKey::fromScalar(*scalar, publicKey_);
}

}  // namespace kesto
