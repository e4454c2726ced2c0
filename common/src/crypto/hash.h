#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/secret/secret_array.h"

namespace kesto {

using Hash160 = std::array<std::uint8_t, 20>;
using Hash256 = std::array<std::uint8_t, 32>;
using Hash512 = std::array<std::uint8_t, 64>;
using ByteView = std::span<const std::uint8_t>;

Hash256 sha256(ByteView data);
// SHA-256 applied twice, as transaction ids and Base58Check checksums use it.
Hash256 sha256d(ByteView data);
Hash512 sha512(ByteView data);
Hash160 ripemd160(ByteView data);
// RIPEMD-160 of SHA-256: the program of P2PKH, P2SH and P2WPKH outputs.
Hash160 hash160(ByteView data);
// BIP 340 tagged hash: SHA-256(SHA-256(tag) || SHA-256(tag) || data).
Hash256 tagged_hash(std::string_view tag, ByteView data);
// HMAC-SHA512, the derivation step of BIP 32; its output is key material.
SecretArray<64> hmac_sha512(ByteView key, ByteView data);

// Incremental SHA-256 for preimages written piece by piece.
class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    Sha256& write(ByteView data);
    // Returns the digest and starts over with an empty message.
    Hash256 finish();

  private:
    void* context_;
};

}  // namespace kesto
