/*
 * Derives BIP 32 private children and turns extended keys into Base58Check text and back. Both
 * directions share one 78-byte layout: write_header fills bytes 0 to 44, and the key takes bytes
 * 45 to 77. The parsers get such a payload from decode_payload and check its version, master
 * fields and key before they return a result. derive_path goes through derive_child one index at a
 * time, and each step builds a ChildDeriver, which works out the parent's public key and
 * fingerprint before its derive can run.
 */
#include "bip32/extended_key.h"

#include <secp256k1.h>

#include <algorithm>
#include <variant>

#include "common/crypto/hash.h"
#include "common/crypto/secp256k1_context.h"
#include "common/encoding/base58.h"
#include "common/encoding/endian.h"
#include "keys/crypto.h"

namespace walletdat::bip32 {
namespace {

constexpr const char* invalid_index = "BIP32 derivation hit an invalid index";
constexpr const char* too_deep = "BIP32 path is too deep";

// The first four payload bytes tell both the network and whether the key is public or private, so
// a parser that accepts only its own two versions also turns away the other kind of key.
constexpr std::array<std::uint8_t, 4> xpub_version{0x04, 0x88, 0xB2, 0x1E};
constexpr std::array<std::uint8_t, 4> tpub_version{0x04, 0x35, 0x87, 0xCF};
constexpr std::array<std::uint8_t, 4> xprv_version{0x04, 0x88, 0xAD, 0xE4};
constexpr std::array<std::uint8_t, 4> tprv_version{0x04, 0x35, 0x83, 0x94};

// 4 version + 1 depth + 4 parent + 4 child number + 32 chain code + 33 key bytes.
constexpr std::size_t serialized_size = 78;

// The first 45 bytes shared by both forms: version, depth, parent, child number, chain code.
void write_header(std::uint8_t* out, const std::array<std::uint8_t, 4>& version, std::uint8_t depth,
                  const Fingerprint& parent, std::uint32_t child, const std::uint8_t* chain_code) {
    std::copy(version.begin(), version.end(), out);
    out[4] = depth;
    std::copy(parent.begin(), parent.end(), out + 5);
    kesto::write_be32(out + 9, child);
    std::copy_n(chain_code, 32, out + 13);
}

// Base58Check-decodes a 78-byte payload into wiped storage; nothing otherwise.
std::optional<kesto::SecureBytes> decode_payload(std::string_view text) {
    // No longer text decodes to the 82 bytes of payload and checksum, and decoding costs the
    // square of the length: a wallet file's descriptor may hold a token of any size.
    constexpr std::size_t longest_text = 112;
    if (text.size() > longest_text) return std::nullopt;
    auto decoded = kesto::base58_decode(text);
    auto* bytes = std::get_if<kesto::SecureBytes>(&decoded);
    if (bytes == nullptr || !kesto::base58_checksum_ok(*bytes) ||
        bytes->size() != serialized_size + 4)
        return std::nullopt;
    // Drops the four checksum bytes, 82 down to 78, so that callers index the bare payload.
    bytes->resize(serialized_size);
    return std::move(*bytes);
}

// Reads four bytes without a length check; payloads from decode_payload always have 78.
bool version_is(const kesto::SecureBytes& payload, const std::array<std::uint8_t, 4>& version) {
    return std::equal(version.begin(), version.end(), payload.begin());
}

// A depth-0 key is a master key: it has no parent and no child number.
bool master_fields_ok(const kesto::SecureBytes& payload) {
    // Bytes 5 to 8 are the parent fingerprint and 9 to 12 the child number. At any other depth
    // they may hold anything.
    return payload[4] != 0 ||
           (std::all_of(payload.begin() + 5, payload.begin() + 9, [](auto b) { return b == 0; }) &&
            kesto::read_be32(payload.data() + 9) == 0);
}

}  // namespace

kesto::SecretArray<64> hmac_sha512(ByteView key, ByteView message) {
    return kesto::hmac_sha512(key, message);
}

std::string ExtendedPrivKey::to_xpub_string() const {
    std::array<std::uint8_t, serialized_size> payload{};
    write_header(payload.data(), testnet ? tpub_version : xpub_version, depth, parent_fingerprint,
                 child_number, chain_code.data());
    compressed_public_key(secret, std::span<std::uint8_t, 33>(payload.data() + 45, 33));
    return kesto::base58check_encode(payload);
}

kesto::SecureText ExtendedPrivKey::to_base58() const {
    // This payload contains the secret, so it lives in a SecretArray and goes through the secret
    // encoder, unlike the one in to_xpub_string.
    kesto::SecretArray<serialized_size> payload;
    write_header(payload.data(), testnet ? tprv_version : xprv_version, depth, parent_fingerprint,
                 child_number, chain_code.data());
    // A secret is one byte shorter than a compressed public key; the zero fills the 33-byte field,
    // and parse_xprv insists on it.
    payload[45] = 0x00;
    std::copy_n(secret.data(), 32, payload.data() + 46);
    return kesto::base58check_encode_secret(payload);
}

// A constructor has no result to return, so a parent secret that yields no public key is
// remembered in parent_valid_ and reported by each derive call.
ChildDeriver::ChildDeriver(const ExtendedPrivKey& parent) : parent_(parent) {
    parent_valid_ = compressed_public_key(parent.secret, parent_public_key_);
    if (parent_valid_) {
        // The first four bytes of the public key's HASH160 are what every child records as its
        // parent fingerprint.
        const kesto::Hash160 id = crypto::hash160(parent_public_key_);
        std::copy_n(id.begin(), 4, fingerprint_.begin());
    }
}

error::Result<ExtendedPrivKey> ChildDeriver::derive(std::uint32_t index) const {
    if (!parent_valid_) return kesto::Failure{error::Error::Corrupt(invalid_index)};

    // Either form fills 33 bytes, a zero and the secret or the compressed public key, and the
    // index takes the last four.
    kesto::SecretArray<37> data;
    // Index 0x80000000 is the first to hash the secret, so such a child cannot be derived from the
    // xpub; 0x7fffffff is the last to hash the public key.
    if (index >= hardened) {
        data[0] = 0x00;
        std::copy_n(parent_.secret.data(), 32, data.data() + 1);
    } else {
        std::copy(parent_public_key_.begin(), parent_public_key_.end(), data.data());
    }
    kesto::write_be32(data.data() + 33, index);
    const kesto::SecretArray<64> mac = bip32::hmac_sha512(parent_.chain_code, data);

    ExtendedPrivKey child;
    // The tweak is added in place, so the child starts as a copy of the parent's secret and ends
    // as parent + IL modulo the curve order.
    child.secret = parent_.secret;
    // Fails when IL is not below n or the sum is zero; the tweak is IL itself.
    if (secp256k1_ec_seckey_tweak_add(kesto::secp256k1_ctx(), child.secret.data(), mac.data()) != 1)
        return kesto::Failure{error::Error::Corrupt(invalid_index)};
    // Depth is one byte: 255 + 1 would wrap to 0 and make the child look like a master key.
    if (parent_.depth == 255) return kesto::Failure{error::Error::Corrupt(too_deep)};
    // The right half of the MAC becomes the chain code; the left half was the tweak.
    std::copy_n(mac.data() + 32, 32, child.chain_code.data());
    child.parent_fingerprint = fingerprint_;
    child.child_number = index;
    child.depth = static_cast<std::uint8_t>(parent_.depth + 1);
    child.testnet = parent_.testnet;
    return child;
}

error::Result<ExtendedPrivKey> ExtendedPrivKey::derive_child(std::uint32_t index) const {
    return ChildDeriver(*this).derive(index);
}

error::Result<ExtendedPrivKey> ExtendedPrivKey::derive_path(
    std::span<const std::uint32_t> path) const {
    ExtendedPrivKey key = *this;
    for (const std::uint32_t index : path) {
        // Each child becomes the parent of the next step, so a path of three indices ends three
        // levels deeper than this key.
        auto child = key.derive_child(index);
        if (!child) return std::move(child).failure();
        key = std::move(*child);
    }
    return key;
}

std::optional<ExtendedPubKey> parse_xpub(std::string_view text) {
    const auto payload = decode_payload(text);
    if (!payload) return std::nullopt;
    // Either the tpub version matches or the xpub one must; the answer is kept so that the key can
    // be written back in the same family.
    const bool testnet = version_is(*payload, tpub_version);
    if (!testnet && !version_is(*payload, xpub_version)) return std::nullopt;
    if (!master_fields_ok(*payload)) return std::nullopt;
    if (!is_valid_public_key(ByteView(payload->data() + 45, 33))) return std::nullopt;

    ExtendedPubKey key;
    key.depth = (*payload)[4];
    std::copy_n(payload->begin() + 5, 4, key.parent_fingerprint.begin());
    key.child_number = kesto::read_be32(payload->data() + 9);
    std::copy_n(payload->begin() + 13, 32, key.chain_code.begin());
    std::copy_n(payload->begin() + 45, 33, key.public_key.begin());
    key.testnet = testnet;
    return key;
}

std::optional<ExtendedPrivKey> parse_xprv(std::string_view text) {
    const auto payload = decode_payload(text);
    if (!payload) return std::nullopt;
    const bool testnet = version_is(*payload, tprv_version);
    if (!testnet && !version_is(*payload, xprv_version)) return std::nullopt;
    if (!master_fields_ok(*payload) || (*payload)[45] != 0x00) return std::nullopt;

    ExtendedPrivKey key;
    std::copy_n(payload->begin() + 46, 32, key.secret.data());
    // Checked on the copy inside key, before the remaining fields are filled.
    if (!is_valid_secret(key.secret.span())) return std::nullopt;
    key.depth = (*payload)[4];
    std::copy_n(payload->begin() + 5, 4, key.parent_fingerprint.begin());
    key.child_number = kesto::read_be32(payload->data() + 9);
    std::copy_n(payload->begin() + 13, 32, key.chain_code.data());
    key.testnet = testnet;
    return key;
}

}  // namespace walletdat::bip32
