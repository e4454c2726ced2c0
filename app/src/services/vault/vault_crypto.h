#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <openssl/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "services/secret_bytes.h"

namespace kesto {

// The key vault's primitives, through OpenSSL's EVP interfaces: P-256 keys and their key
// agreement, HKDF-SHA256, and AES-256-GCM boxes in their combined form.

inline constexpr std::size_t p256PublicKeySize = 65;
inline constexpr std::size_t p256ScalarSize = 32;
inline constexpr std::size_t boxKeySize = 32;
inline constexpr std::size_t boxNonceSize = 12;
inline constexpr std::size_t boxTagSize = 16;

struct EvpPkeyFree {
    void operator()(EVP_PKEY* key) const noexcept;
};

// A P-256 public key. Copies share one OpenSSL key, which is only ever read.
class P256PublicKey {
  public:
    // The key whose ANSI X9.63 uncompressed form (0x04, then X and Y) is `bytes`.
    // Throws VaultError::invalidPublicKey for any other bytes, a point off the curve included.
    static P256PublicKey fromX963(QByteArrayView bytes);

    // The 65 bytes of the X9.63 uncompressed form.
    QByteArray x963() const;
    EVP_PKEY* get() const noexcept { return key_.get(); }

  private:
    explicit P256PublicKey(std::shared_ptr<EVP_PKEY> key) : key_(std::move(key)) {}

    std::shared_ptr<EVP_PKEY> key_;
};

// A P-256 private key; OpenSSL clears its scalar when it is freed.
class P256PrivateKey {
  public:
    // A fresh key from OpenSSL's random source. Throws VaultError::cryptoFailure.
    static P256PrivateKey generate();
    // The key of a 32-byte big-endian `scalar` whose public key is `publicKey`.
    // Throws VaultError::cryptoFailure when OpenSSL refuses the scalar.
    static P256PrivateKey fromScalar(const SecretBytes& scalar, const P256PublicKey& publicKey);

    // The scalar, 32 bytes big-endian.
    SecretBytes scalar() const;
    P256PublicKey publicKey() const;
    // The ECDH shared secret with `peer`: the X coordinate of the shared point, 32 bytes.
    // Throws VaultError::cryptoFailure.
    SecretBytes sharedSecret(const P256PublicKey& peer) const;

  private:
    explicit P256PrivateKey(EVP_PKEY* key) : key_(key) {}

    std::unique_ptr<EVP_PKEY, EvpPkeyFree> key_;
};

// HKDF with SHA-256 (extract, then expand) of `secret` under `salt` with empty info: `length`
// bytes. Throws VaultError::cryptoFailure.
SecretBytes hkdfSha256(const SecretBytes& secret, QByteArrayView salt, std::size_t length);

// AES-256-GCM of `plaintext` under the 32-byte `key` with a random nonce, authenticating
// `associatedData` too. Gives the combined form: nonce (12 bytes), ciphertext (as long as the
// plaintext), tag (16 bytes). Throws VaultError::cryptoFailure.
QByteArray sealBox(const SecretBytes& key, std::span<const std::uint8_t> plaintext,
                   QByteArrayView associatedData = {});

// The plaintext of a combined box, or nothing when the key, the box or the associated data
// fail authentication. Throws VaultError::boxTooShort when the box can't hold nonce and tag.
std::optional<SecretBytes> openBox(const SecretBytes& key, QByteArrayView box,
                                   QByteArrayView associatedData = {});

}  // namespace kesto
