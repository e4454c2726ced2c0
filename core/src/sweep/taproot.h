#pragma once

#include <secp256k1_extrakeys.h>

#include <array>
#include <cstdint>
#include <span>

#include "common/secret/secret_array.h"
#include "common/util/result.h"

// Taproot key-path spending with no script tree: the internal key, its tweak, the output key
// and BIP 340 signatures with the tweaked secret.
namespace dwc::sweep {

using XOnlyKey = std::array<std::uint8_t, 32>;
using SchnorrSignature = std::array<std::uint8_t, 64>;

/* The BIP 340 x-only public key of a secret: X(k*G), whatever the parity of Y.
 *
 * In: secret: a valid scalar (1 <= k < n); anything else stops the process.
 */
XOnlyKey internal_key(const kesto::SecretArray<32>& secret);

/* The BIP 341 tweak of an internal key with no script tree: TapTweak(x) as a scalar.
 *
 * Returns: t, or "invalid Taproot tweak" when the hash is not below the group order.
 */
kesto::Result<std::array<std::uint8_t, 32>> taproot_tweak(const XOnlyKey& internal);

/* The output key X(P + t*G), P the even-Y point of the internal key.
 *
 * Returns: the 32-byte output key; "not an x-only public key", "invalid Taproot tweak" or
 *          "invalid Taproot output key" (the sum is the point at infinity).
 */
kesto::Result<XOnlyKey> taproot_output_key(const XOnlyKey& internal);

// A libsecp256k1 keypair, which holds the secret beside its point, zeroed when it goes away.
// Copies are zeroed in turn.
class Keypair {
  public:
    Keypair() noexcept;
    Keypair(const Keypair&) noexcept = default;
    Keypair& operator=(const Keypair&) noexcept = default;
    ~Keypair();

    secp256k1_keypair* get() noexcept { return &value_; }
    const secp256k1_keypair* get() const noexcept { return &value_; }

  private:
    secp256k1_keypair value_;
};

// A key-path signing key: the secret tweaked by the tweak of its own x-only key, held
// inside libsecp256k1's keypair form.  Zeroed when it goes away.
class TweakedKey {
  public:
    /* Tweaks a secret.
     *
     * Returns: the tweaked key; "not a valid private key", "invalid Taproot tweak" or
     *          "invalid tweaked key" (the sum is 0).
     */
    static kesto::Result<TweakedKey> make(const kesto::SecretArray<32>& secret);

    // The x-only public key of the tweaked secret: the output key.
    XOnlyKey output_key() const;

    /* A BIP 340 signature of a 32-byte message with 32 zero bytes of auxiliary data, so
     * the signature depends on key and message alone.
     *
     * Returns: the signature, or "Schnorr signing failed".
     */
    kesto::Result<SchnorrSignature> sign(std::span<const std::uint8_t, 32> message) const;

  private:
    TweakedKey() = default;
    Keypair keypair_;
};

/* BIP 340 signing of a 32-byte message with the given auxiliary data and an untweaked
 * secret, as the BIP's own vectors sign.
 *
 * Returns: the signature, or "not a valid private key" / "Schnorr signing failed".
 */
kesto::Result<SchnorrSignature> bip340_sign(const kesto::SecretArray<32>& secret,
                                            std::span<const std::uint8_t, 32> message,
                                            std::span<const std::uint8_t, 32> auxiliary);

}  // namespace dwc::sweep
