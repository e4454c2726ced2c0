/*
 * Turns stored bytes into OpenSSL P-256 keys and back, agrees on secrets between them, stretches a
 * secret into a key, and seals and opens AES-256-GCM boxes. A public key object comes only from
 * `fromX963`, even the one a private key hands out, so the form and the curve are checked in one
 * place. Failed OpenSSL calls end in `cryptoFailure`, which takes its text from the thread's error
 * queue. Where a refusal is an ordinary answer, as for a bad public key or a box that doesn't
 * authenticate, the queue is emptied instead.
 */
#include "services/vault/vault_crypto.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <algorithm>
#include <bit>
#include <climits>

#include "services/vault/vault_error.h"

namespace kesto {
namespace {

// OpenSSL's name for P-256.
char p256GroupName[] = "prime256v1";

struct PkeyContextFree {
    void operator()(EVP_PKEY_CTX* context) const noexcept { EVP_PKEY_CTX_free(context); }
};
using PkeyContext = std::unique_ptr<EVP_PKEY_CTX, PkeyContextFree>;

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const noexcept { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// OpenSSL's calls here give 1 for success, but a failure may be 0 or negative, so testing for 0
// alone would miss some.
void check(int result) {
    if (result <= 0) throw VaultError::cryptoFailure();
}

// EVP's update calls take an int length. A larger size, such as 2147483648, would turn negative in
// the cast, so it is refused first.
int intSize(std::size_t size) {
    if (size > static_cast<std::size_t>(INT_MAX)) throw VaultError::cryptoFailure();
    return static_cast<int>(size);
}

// A key of `selection` built from `params` of the EC key type.
EVP_PKEY* ecKeyFromParams(int selection, OSSL_PARAM* params) {
    PkeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    if (!context) throw VaultError::cryptoFailure();
    check(EVP_PKEY_fromdata_init(context.get()));
    EVP_PKEY* key = nullptr;
    // A refusal comes back as null rather than thrown, so that each caller picks its error:
    // `fromX963` blames the public key, `fromScalar` the library. A key that is returned belongs
    // to the caller.
    if (EVP_PKEY_fromdata(context.get(), &key, selection, params) <= 0) return nullptr;
    return key;
}

// OpenSSL passes big numbers in the machine's byte order; the vault stores them big-endian.
SecretBytes toNativeOrder(std::span<const std::uint8_t> bigEndian) {
    SecretBytes native = SecretBytes::copyOf(bigEndian);
    // Reversing is its own inverse, so the same function serves both directions. A scalar of 1,
    // stored as 31 zero bytes and then 01, becomes 01 and then 31 zeros; on a big-endian machine
    // the copy stays as it is.
    if constexpr (std::endian::native == std::endian::little) {
        std::reverse(native.data(), native.data() + native.size());
    }
    return native;
}

}  // namespace

void EvpPkeyFree::operator()(EVP_PKEY* key) const noexcept {
    EVP_PKEY_free(key);
}

P256PublicKey P256PublicKey::fromX963(QByteArrayView bytes) {
    // OpenSSL also reads the compressed and hybrid forms; the vault's files hold only this one.
    if (bytes.size() != static_cast<qsizetype>(p256PublicKeySize) || bytes.front() != '\x04') {
        throw VaultError::invalidPublicKey();
    }
    // The parameters hold pointers, not copies, so what they point to must live until the key is
    // built. A length of 0 makes OpenSSL measure the group's name itself.
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, p256GroupName, 0),
        OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, const_cast<char*>(bytes.data()),
                                          p256PublicKeySize),
        OSSL_PARAM_construct_end(),
    };
    // Building the key checks that the point lies on the curve.
    EVP_PKEY* key = ecKeyFromParams(EVP_PKEY_PUBLIC_KEY, params);
    if (!key) {
        // The refusal left entries in the error queue; a later `cryptoFailure` would report them
        // as its own cause.
        ERR_clear_error();
        throw VaultError::invalidPublicKey();
    }
    return P256PublicKey(std::shared_ptr<EVP_PKEY>(key, EvpPkeyFree{}));
}

QByteArray P256PublicKey::x963() const {
    QByteArray bytes(p256PublicKeySize, '\0');
    std::size_t length = 0;
    check(EVP_PKEY_get_octet_string_param(key_.get(), OSSL_PKEY_PARAM_PUB_KEY,
                                          reinterpret_cast<unsigned char*>(bytes.data()),
                                          bytes.size(), &length));
    // The compressed form would be 33 bytes starting with 02 or 03. Checking here keeps the
    // promise that callers get 65 bytes starting with 04.
    if (length != p256PublicKeySize || bytes.front() != '\x04') throw VaultError::cryptoFailure();
    return bytes;
}

P256PrivateKey P256PrivateKey::generate() {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", p256GroupName);
    if (!key) throw VaultError::cryptoFailure();
    return P256PrivateKey(key);
}

P256PrivateKey P256PrivateKey::fromScalar(const SecretBytes& scalar,
                                          const P256PublicKey& publicKey) {
    if (scalar.size() != p256ScalarSize) throw VaultError::cryptoFailure();
    // Both this copy and `point` are used through pointers in `params`, so they stay in scope
    // until the key is built. The public half is taken from the caller, not computed from the
    // scalar, so it has to be the matching one.
    SecretBytes native = toNativeOrder(scalar.span());
    QByteArray point = publicKey.x963();
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, p256GroupName, 0),
        OSSL_PARAM_construct_BN(OSSL_PKEY_PARAM_PRIV_KEY, native.data(), native.size()),
        OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()),
        OSSL_PARAM_construct_end(),
    };
    EVP_PKEY* key = ecKeyFromParams(EVP_PKEY_KEYPAIR, params);
    if (!key) throw VaultError::cryptoFailure();
    return P256PrivateKey(key);
}

SecretBytes P256PrivateKey::scalar() const {
    // OpenSSL pads the number to the size of the buffer, so a scalar with leading zero bytes still
    // comes out as 32 bytes.
    SecretBytes native(p256ScalarSize);
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_BN(OSSL_PKEY_PARAM_PRIV_KEY, native.data(), native.size()),
        OSSL_PARAM_construct_end(),
    };
    check(EVP_PKEY_get_params(key_.get(), params));
    // Reversing the machine's order gives big-endian again.
    return toNativeOrder(native.span());
}

P256PublicKey P256PrivateKey::publicKey() const {
    QByteArray bytes(p256PublicKeySize, '\0');
    std::size_t length = 0;
    check(EVP_PKEY_get_octet_string_param(key_.get(), OSSL_PKEY_PARAM_PUB_KEY,
                                          reinterpret_cast<unsigned char*>(bytes.data()),
                                          bytes.size(), &length));
    // Cutting to the length OpenSSL reports lets `fromX963` refuse any other form by its size. The
    // key it builds is a new object with the public half only, so handing it on doesn't share the
    // private key.
    bytes.truncate(static_cast<qsizetype>(length));
    return P256PublicKey::fromX963(bytes);
}

SecretBytes P256PrivateKey::sharedSecret(const P256PublicKey& peer) const {
    PkeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key_.get(), nullptr));
    if (!context) throw VaultError::cryptoFailure();
    check(EVP_PKEY_derive_init(context.get()));
    // The 1 asks OpenSSL to validate the peer's key before it is used.
    check(EVP_PKEY_derive_set_peer_ex(context.get(), peer.get(), 1));
    std::size_t length = 0;
    // With no output buffer the call only tells the size needed; the second call writes the secret
    // and sets `length` to what it wrote.
    check(EVP_PKEY_derive(context.get(), nullptr, &length));
    SecretBytes secret(length);
    check(EVP_PKEY_derive(context.get(), secret.data(), &length));
    // A shorter result would leave a tail of the buffer that isn't part of the secret.
    if (length != secret.size()) throw VaultError::cryptoFailure();
    return secret;
}

SecretBytes hkdfSha256(const SecretBytes& secret, QByteArrayView salt, std::size_t length) {
    std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr),
                                                          EVP_KDF_free);
    if (!kdf) throw VaultError::cryptoFailure();
    std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> context(EVP_KDF_CTX_new(kdf.get()),
                                                                      EVP_KDF_CTX_free);
    if (!context) throw VaultError::cryptoFailure();
    char digest[] = "SHA256";
    // No mode is set, so OpenSSL runs both extract and expand, and no info is set, so it is empty.
    // SHA-256 limits the output to 255 blocks of 32 bytes, 8160 in all; a longer `length` fails in
    // the derive call.
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY,
                                          const_cast<std::uint8_t*>(secret.data()), secret.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char*>(salt.data()),
                                          static_cast<std::size_t>(salt.size())),
        OSSL_PARAM_construct_end(),
    };
    SecretBytes key(length);
    check(EVP_KDF_derive(context.get(), key.data(), key.size(), params));
    return key;
}

QByteArray sealBox(const SecretBytes& key, std::span<const std::uint8_t> plaintext,
                   QByteArrayView associatedData) {
    if (key.size() != boxKeySize) throw VaultError::cryptoFailure();
    // For a 32-byte plaintext the box has 12 + 32 + 16 = 60 bytes, with the ciphertext at offset
    // 12 and the tag at 44. The pointers below lead into this buffer, so it mustn't be resized
    // while they are in use.
    QByteArray box(static_cast<qsizetype>(boxNonceSize + plaintext.size() + boxTagSize), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    unsigned char* ciphertext = nonce + boxNonceSize;
    unsigned char* tag = ciphertext + plaintext.size();
    // A nonce must not repeat under one key: GCM would then reveal how the two plaintexts differ
    // and lose its protection against forgery.
    check(RAND_bytes(nonce, boxNonceSize));

    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) throw VaultError::cryptoFailure();
    // GCM's default nonce length in OpenSSL is 12 bytes, which `boxNonceSize` matches; another
    // size would have to be set on the context before the nonce is.
    check(EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce));
    int length = 0;
    // A null output marks the input as associated data, which GCM takes before any plaintext.
    // Empty data gives the same tag as none, so the call is skipped.
    if (!associatedData.isEmpty()) {
        check(EVP_EncryptUpdate(context.get(), nullptr, &length,
                                reinterpret_cast<const unsigned char*>(associatedData.data()),
                                intSize(associatedData.size())));
    }
    if (!plaintext.empty()) {
        check(EVP_EncryptUpdate(context.get(), ciphertext, &length, plaintext.data(),
                                intSize(plaintext.size())));
    }
    // GCM writes no bytes here, but this step completes the tag, which can't be read before it.
    check(EVP_EncryptFinal_ex(context.get(), ciphertext + plaintext.size(), &length));
    check(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, boxTagSize, tag));
    return box;
}

std::optional<SecretBytes> openBox(const SecretBytes& key, QByteArrayView box,
                                   QByteArrayView associatedData) {
    if (box.size() < static_cast<qsizetype>(boxNonceSize + boxTagSize)) {
        throw VaultError::boxTooShort();
    }
    if (key.size() != boxKeySize) throw VaultError::cryptoFailure();
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.data());
    const unsigned char* ciphertext = nonce + boxNonceSize;
    // The size check above keeps this from wrapping below zero: a 60-byte box leaves 32, and the
    // shortest, 28 bytes, leaves 0.
    const std::size_t ciphertextSize =
        static_cast<std::size_t>(box.size()) - boxNonceSize - boxTagSize;
    const unsigned char* tag = ciphertext + ciphertextSize;

    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) throw VaultError::cryptoFailure();
    check(EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce));
    int length = 0;
    if (!associatedData.isEmpty()) {
        check(EVP_DecryptUpdate(context.get(), nullptr, &length,
                                reinterpret_cast<const unsigned char*>(associatedData.data()),
                                intSize(associatedData.size())));
    }
    SecretBytes plaintext(ciphertextSize);
    // What this writes isn't authenticated yet, so it mustn't leave the function before the final
    // step has accepted the tag.
    if (ciphertextSize > 0) {
        check(EVP_DecryptUpdate(context.get(), plaintext.data(), &length, ciphertext,
                                intSize(ciphertextSize)));
    }
    // The expected tag has to be set before the final step, which compares it with the computed
    // one.
    check(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, boxTagSize,
                              const_cast<unsigned char*>(tag)));
    if (EVP_DecryptFinal_ex(context.get(), plaintext.data() + ciphertextSize, &length) <= 0) {
        // Failing here is an answer, not a fault of the library, so the queue is emptied for later
        // errors and the decrypted bytes are not returned.
        ERR_clear_error();
        return std::nullopt;
    }
    return plaintext;
}

}  // namespace kesto
