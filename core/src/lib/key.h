#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/secret/secret_array.h"
#include "common/secret/secure_bytes.h"
#include "common/util/result.h"
#include "lib/destination.h"

namespace dwc {

// A secp256k1 secret scalar k with 1 <= k < n, big-endian.  Its bytes are zeroed when the
// key (or any copy of it) goes away.
class Key {
  public:
    // Returns: the key holding a copy of the bytes; "a private key is 32 bytes" or
    //          "not a valid private key" (0, or not below the group order).
    static kesto::Result<Key> from_bytes(std::span<const std::uint8_t> bytes);

    // Reads a key as pasted: 64 hex digits or compressed-key WIF text of any network, with
    // white space around it.  Returns the failures of from_bytes and base58check_decode,
    // "this is an uncompressed-key WIF; export a compressed one" or "not a private key".
    static kesto::Result<Key> parse(std::string_view text);

    // A fresh key from the operating system's random source.  Fails only when that
    // source cannot be read.
    static kesto::Result<Key> generate();

    // SEC 1 encodings of k*G: 33 bytes compressed, 65 bytes uncompressed.
    std::array<std::uint8_t, 33> public_key() const;
    std::array<std::uint8_t, 65> public_key_uncompressed() const;

    // The wallet's own receiving destination: P2WPKH of the compressed public key's hash160.
    Destination destination() const;

    // Compressed-key WIF text: Base58Check of the version byte, the 32 bytes and 0x01.
    kesto::SecureText wif(std::uint8_t version) const;

    // The 32 secret bytes, for signing and for answers that carry the key.
    const kesto::SecretArray<32>& secret() const noexcept { return secret_; }

    friend bool operator==(const Key&, const Key&) = default;

  private:
    explicit Key(std::span<const std::uint8_t, 32> bytes) noexcept : secret_(bytes) {}

    kesto::SecretArray<32> secret_;
};

// The one way a request's private-key text becomes a Key: even-length hex of either case.
// The decoded bytes are wiped.  Returns: the key; "key is not hex" or the failures of
// from_bytes.
kesto::Result<Key> key_from_hex(std::string_view text);

}  // namespace dwc
