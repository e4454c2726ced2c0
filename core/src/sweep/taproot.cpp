/*
 * Makes Taproot output keys and Schnorr signatures through libsecp256k1. The public path adds the
 * tweak to a point and the secret path adds the same tweak to a keypair, so TweakedKey::output_key
 * equals taproot_output_key of the secret's internal key. Both paths must go on taking the tweak
 * from taproot_tweak, or signatures would stop matching the addresses. Secrets sit in a Keypair,
 * which wipes itself on each way out, early failures included.
 */
#include "sweep/taproot.h"

#include <secp256k1.h>
#include <secp256k1_extrakeys.h>
#include <secp256k1_schnorrsig.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/crypto/hash.h"
#include "common/crypto/secp256k1_context.h"
#include "common/secret/wipe.h"
#include "sweep/messages.h"

namespace dwc::sweep {
namespace {

// The secp256k1 group order n, big-endian.
constexpr std::array<std::uint8_t, 32> group_order = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE,
    0xBA, 0xAE, 0xDC, 0xE6, 0xAF, 0x48, 0xA0, 0x3B, 0xBF, 0xD2, 0x5E, 0x8C, 0xD0, 0x36, 0x41, 0x41};

XOnlyKey serialize(const secp256k1_xonly_pubkey& key) {
    XOnlyKey out{};
    secp256k1_xonly_pubkey_serialize(kesto::secp256k1_ctx(), out.data(), &key);
    return out;
}

XOnlyKey keypair_x(const secp256k1_keypair& keypair) {
    secp256k1_xonly_pubkey key;
    if (secp256k1_keypair_xonly_pub(kesto::secp256k1_ctx(), &key, nullptr, &keypair) != 1)
        std::abort();
    return serialize(key);
}

// Must stay fixed: random bytes here would still give valid signatures, but signing the same
// message twice would give different ones.
constexpr std::array<std::uint8_t, 32> zero_auxiliary{};

}  // namespace

// Gives the bytes a defined value, so copying a keypair that secp256k1_keypair_create hasn't
// filled yet doesn't read uninitialised memory.
Keypair::Keypair() noexcept {
    std::memset(&value_, 0, sizeof value_);
}

Keypair::~Keypair() {
    kesto::wipe(&value_, sizeof value_);
}

// The secrets k and n - k give the same result, since their points differ only in the sign of Y.
XOnlyKey internal_key(const kesto::SecretArray<32>& secret) {
    Keypair keypair;
    if (secp256k1_keypair_create(kesto::secp256k1_ctx(), keypair.get(), secret.data()) != 1)
        std::abort();
    return keypair_x(*keypair.get());
}

// Both arrays are 32 bytes and big-endian, so comparing them byte by byte is comparing the
// numbers. A hash of fifteen 0xFF bytes and then 0xFD passes, as n has 0xFE there; a hash equal to
// n is refused.
kesto::Result<std::array<std::uint8_t, 32>> taproot_tweak(const XOnlyKey& internal) {
    const kesto::Hash256 tweak = kesto::tagged_hash("TapTweak", internal);
    // libsecp256k1 refuses a tweak not below n with the same failure as a sum at infinity,
    // so the range is checked here to tell the two apart.
    if (!std::lexicographical_compare(tweak.begin(), tweak.end(), group_order.begin(),
                                      group_order.end()))
        return kesto::Failure{message::invalid_tweak};
    return tweak;
}

kesto::Result<XOnlyKey> taproot_output_key(const XOnlyKey& internal) {
    const secp256k1_context* context = kesto::secp256k1_ctx();
    secp256k1_xonly_pubkey point;
    // About half of all 32-byte values are not the X of any point on the curve, so this is an
    // ordinary outcome for arbitrary input.
    if (secp256k1_xonly_pubkey_parse(context, &point, internal.data()) != 1)
        return kesto::Failure{message::not_x_only};
    const auto tweak = taproot_tweak(internal);
    if (!tweak) return tweak.failure();
    secp256k1_pubkey sum;
    // The tweak's range is settled by now, which leaves a sum at infinity as the one cause of
    // failure.
    if (secp256k1_xonly_pubkey_tweak_add(context, &sum, &point, tweak->data()) != 1)
        return kesto::Failure{message::invalid_output_key};
    secp256k1_xonly_pubkey output;
    if (secp256k1_xonly_pubkey_from_pubkey(context, &output, nullptr, &sum) != 1) std::abort();
    return serialize(output);
}

kesto::Result<TweakedKey> TweakedKey::make(const kesto::SecretArray<32>& secret) {
    const secp256k1_context* context = kesto::secp256k1_ctx();
    TweakedKey key;
    secp256k1_keypair* keypair = key.keypair_.get();
    if (secp256k1_keypair_create(context, keypair, secret.data()) != 1)
        return kesto::Failure{message::invalid_private_key};
    // The tweak is of the even-Y key; keypair_xonly_tweak_add negates the secret first when
    // its point has odd Y.
    const auto tweak = taproot_tweak(keypair_x(*keypair));
    if (!tweak) return tweak.failure();
    // Changes the keypair in place, so the x-only key for the tweak has to be read before this
    // call. Afterwards keypair_x gives the output key.
    if (secp256k1_keypair_xonly_tweak_add(context, keypair, tweak->data()) != 1)
        return kesto::Failure{message::invalid_tweaked_key};
    return key;
}

XOnlyKey TweakedKey::output_key() const {
    return keypair_x(*keypair_.get());
}

// The constructor is private and make hands out a key only after tweaking it, so an untweaked
// secret can't sign here.
kesto::Result<SchnorrSignature> TweakedKey::sign(std::span<const std::uint8_t, 32> message) const {
    SchnorrSignature signature{};
    if (secp256k1_schnorrsig_sign32(kesto::secp256k1_ctx(), signature.data(), message.data(),
                                    keypair_.get(), zero_auxiliary.data()) != 1)
        return kesto::Failure{message::signing_failed};
    return signature;
}

// The signature verifies under internal_key(secret), not under the Taproot output key, so it can't
// spend an output made by taproot_output_key.
kesto::Result<SchnorrSignature> bip340_sign(const kesto::SecretArray<32>& secret,
                                            std::span<const std::uint8_t, 32> message,
                                            std::span<const std::uint8_t, 32> auxiliary) {
    const secp256k1_context* context = kesto::secp256k1_ctx();
    Keypair keypair;
    if (secp256k1_keypair_create(context, keypair.get(), secret.data()) != 1)
        return kesto::Failure{message::invalid_private_key};
    SchnorrSignature signature{};
    if (secp256k1_schnorrsig_sign32(context, signature.data(), message.data(), keypair.get(),
                                    auxiliary.data()) != 1)
        return kesto::Failure{message::signing_failed};
    return signature;
}

}  // namespace dwc::sweep
