/*
 * Checks secp256k1 keys, computes public keys from secrets, and reads and writes WIF text. The
 * curve work goes to libsecp256k1 through one shared context, and both public-key functions use
 * the same serializer with different buffers. parse_wif and encode_wif are mirror images over a
 * version byte, the 32 secret bytes and an optional 0x01 mark for a compressed key.
 */
#include "keys/secret.h"

#include <secp256k1.h>

#include <variant>

#include "common/crypto/secp256k1_context.h"
#include "common/encoding/base58.h"

namespace walletdat {

bool is_valid_secret(std::span<const std::uint8_t, 32> secret) {
    return secp256k1_ec_seckey_verify(kesto::secp256k1_ctx(), secret.data()) == 1;
}

bool is_valid_public_key(ByteView bytes) {
    // The size is tested before the first byte is read, so an empty view is refused without being
    // indexed.
    const bool compressed = bytes.size() == 33 && (bytes[0] == 0x02 || bytes[0] == 0x03);
    const bool uncompressed = bytes.size() == 65 && bytes[0] == 0x04;
    if (!compressed && !uncompressed) return false;
    // The parsed point is thrown away; parsing is what proves that the coordinates lie on the
    // curve.
    secp256k1_pubkey point;
    return secp256k1_ec_pubkey_parse(kesto::secp256k1_ctx(), &point, bytes.data(), bytes.size()) ==
           1;
}

namespace {

bool serialize_public_key(const Secret& secret, bool compressed, std::uint8_t* out,
                          std::size_t size) {
    secp256k1_pubkey point;
    if (secp256k1_ec_pubkey_create(kesto::secp256k1_ctx(), &point, secret.data()) != 1)
        return false;
    // The library takes the buffer's capacity here and writes back the length used, so the final
    // comparison confirms that the buffer was filled exactly.
    std::size_t length = size;
    secp256k1_ec_pubkey_serialize(kesto::secp256k1_ctx(), out, &length, &point,
                                  compressed ? SECP256K1_EC_COMPRESSED : SECP256K1_EC_UNCOMPRESSED);
    return length == size;
}

}  // namespace

std::optional<PublicKeyBytes> public_key_bytes(const Secret& secret, bool compressed) {
    PublicKeyBytes out(compressed ? 33 : 65);
    if (!serialize_public_key(secret, compressed, out.data(), out.size())) return std::nullopt;
    return out;
}

bool compressed_public_key(const Secret& secret, std::span<std::uint8_t, 33> out) {
    return serialize_public_key(secret, true, out.data(), out.size());
}

std::optional<WifKey> parse_wif(std::string_view text) {
    // A WIF text has 51 characters for 37 bytes or 52 for 38, checksum included. This slightly
    // wider window turns other text away before it is decoded.
    if (text.size() < 50 || text.size() > 53) return std::nullopt;
    auto decoded = kesto::base58_decode(text);
    auto* payload = std::get_if<kesto::SecureBytes>(&decoded);
    if (payload == nullptr || !kesto::base58_checksum_ok(*payload)) return std::nullopt;
    payload->resize(payload->size() - 4);
    // A payload of 34 bytes whose last byte isn't 0x01 leaves this false and is refused by the
    // next line, since its size isn't 33 either.
    const bool compressed = payload->size() == 34 && (*payload)[33] == 0x01;
    if (payload->size() != 33 && !compressed) return std::nullopt;
    if ((*payload)[0] != 0x80 && (*payload)[0] != 0xEF) return std::nullopt;
    WifKey key{Secret(std::span<const std::uint8_t, 32>(payload->data() + 1, 32)), compressed};
    if (!is_valid_secret(key.secret.span())) return std::nullopt;
    return key;
}

kesto::SecureText encode_wif(const Secret& secret, bool compressed, bool test_network) {
    kesto::SecureBytes payload;
    // Room for the longest payload, 1 + 32 + 1 bytes, so that appending never moves the secret to
    // a new buffer.
    payload.reserve(34);
    payload.push_back(test_network ? 0xEF : 0x80);
    payload.insert(payload.end(), secret.data(), secret.data() + 32);
    if (compressed) payload.push_back(0x01);
    return kesto::base58check_encode_secret(payload);
}

}  // namespace walletdat
