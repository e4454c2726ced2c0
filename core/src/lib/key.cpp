/*
 * Creates, reads and writes secp256k1 private keys. Whether the bytes come from hex, WIF or the
 * random source, secp256k1_ec_seckey_verify has accepted them before a Key is constructed. The
 * methods for the public key, destination and WIF build on that and return no failure. A Key
 * stores only its scalar, so each request for a public key costs a new point multiplication.
 */
#include "lib/key.h"

#include <secp256k1.h>
#include <cstdlib>

#include "common/crypto/hash.h"
#include "common/crypto/random.h"
#include "common/crypto/secp256k1_context.h"
#include "common/encoding/base58.h"
#include "common/encoding/hex.h"
#include "lib/messages.h"
#include "lib/text.h"

namespace dwc {
namespace {

// k*G; the library clears its own copy of the scalar.
secp256k1_pubkey public_point(const kesto::SecretArray<32>& secret) {
    secp256k1_pubkey point;
    // A Key always holds a valid scalar, so this cannot fail.
    const int ok = secp256k1_ec_pubkey_create(kesto::secp256k1_ctx(), &point, secret.data());
    if (ok != 1) std::abort();
    return point;
}

template <std::size_t N>
std::array<std::uint8_t, N> serialize(const secp256k1_pubkey& point, unsigned flags) {
    std::array<std::uint8_t, N> out{};
    // Goes in as the size of the buffer, so N has to fit the flag: 33 for compressed, 65 for
    // uncompressed.
    std::size_t length = N;
    secp256k1_ec_pubkey_serialize(kesto::secp256k1_ctx(), out.data(), &length, &point, flags);
    return out;
}

}  // namespace

kesto::Result<Key> Key::from_bytes(std::span<const std::uint8_t> bytes) {
    // Tested first because the library reads 32 bytes from the pointer, whatever the span's
    // length.
    if (bytes.size() != 32) return kesto::Failure{message::private_key_length};
    // Verifies 0 < k < n.
    if (secp256k1_ec_seckey_verify(kesto::secp256k1_ctx(), bytes.data()) != 1)
        return kesto::Failure{message::invalid_private_key};
    return Key(bytes.first<32>());
}

kesto::Result<Key> Key::parse(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    if (t.size() == 64) {
        // Text of 64 characters that is not hex goes on to Base58; once it is hex, the verdict of
        // from_bytes is final.
        if (const auto bytes = kesto::hex_decode_secret(t)) return from_bytes(*bytes);
    }
    auto decoded = base58check_decode(t);
    if (!decoded) return decoded.failure();
    // The version byte is not looked at: a compressed WIF of any network is taken.
    const kesto::SecureBytes& payload = decoded->payload;
    // A compressed-key WIF marks itself with a 0x01 after the 32 key bytes, and an uncompressed
    // one ends at the key.
    if (payload.size() == 32) return kesto::Failure{message::uncompressed_wif};
    if (payload.size() == 33 && payload[32] == 0x01)
        return from_bytes(std::span<const std::uint8_t>(payload).first(32));
    return kesto::Failure{message::not_a_private_key};
}

kesto::Result<Key> Key::generate() {
    kesto::SecretArray<32> draw;
    for (;;) {
        if (!kesto::fill_random(draw.span())) return kesto::Failure{message::no_randomness};
        // Draws of zero or not below n are discarded, so every valid key is equally likely.
        if (secp256k1_ec_seckey_verify(kesto::secp256k1_ctx(), draw.data()) == 1)
            return Key(draw.span());
    }
}

std::array<std::uint8_t, 33> Key::public_key() const {
    return serialize<33>(public_point(secret_), SECP256K1_EC_COMPRESSED);
}

std::array<std::uint8_t, 65> Key::public_key_uncompressed() const {
    return serialize<65>(public_point(secret_), SECP256K1_EC_UNCOMPRESSED);
}

Destination Key::destination() const {
    const auto hash = kesto::hash160(public_key());
    // A hash160 is 20 bytes, as P2WPKH requires, so value() cannot meet a failure.
    return Destination::make(Destination::p2wpkh, hash).value();
}

kesto::SecureText Key::wif(std::uint8_t version) const {
    kesto::SecureBytes payload;
    // Room for all 1 + 32 + 1 bytes, so the key is not moved to a larger buffer as the payload
    // grows.
    payload.reserve(34);
    payload.push_back(version);
    payload.insert(payload.end(), secret_.data(), secret_.data() + secret_.size());
    payload.push_back(0x01);
    return kesto::base58check_encode_secret(payload);
}

kesto::Result<Key> key_from_hex(std::string_view text) {
    // Unlike parse(), this neither trims the text nor tries Base58.
    const auto bytes = kesto::hex_decode_secret(text);
    if (!bytes) return kesto::Failure{message::key_not_hex};
    return Key::from_bytes(*bytes);
}

}  // namespace dwc
