#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/secret/secret_array.h"
#include "common/secret/secure_bytes.h"

namespace walletdat {

// A secp256k1 private key: 32 bytes, big-endian, wiped when dropped.
using Secret = kesto::SecretArray<32>;
using ByteView = std::span<const std::uint8_t>;
// SEC 1 public key bytes: 33 (compressed) or 65 (uncompressed).
using PublicKeyBytes = std::vector<std::uint8_t>;

// True when the 32 bytes are neither zero nor at least the curve order.
bool is_valid_secret(std::span<const std::uint8_t, 32> secret);

// True for 33 bytes beginning 02/03 or 65 beginning 04 that encode a point on the curve.
// The hybrid 06/07 forms that libsecp256k1 also accepts are refused.
bool is_valid_public_key(ByteView bytes);

// The public key of a secret in the chosen form; nothing for an invalid secret.
std::optional<PublicKeyBytes> public_key_bytes(const Secret& secret, bool compressed);
// The same, compressed, into a fixed array (the hot path of derivation).
bool compressed_public_key(const Secret& secret, std::span<std::uint8_t, 33> out);

struct WifKey {
    Secret secret;
    bool compressed = false;
};

// Decodes a WIF text of either network family (version 0x80 or 0xEF); nothing on any other
// text.  The version byte is not returned.
std::optional<WifKey> parse_wif(std::string_view text);

// The WIF text of a secret: version 0xEF for the test networks, else 0x80.
kesto::SecureText encode_wif(const Secret& secret, bool compressed, bool test_network);

}  // namespace walletdat
