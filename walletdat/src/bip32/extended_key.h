#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/secret/secure_bytes.h"
#include "error/error.h"
#include "keys/secret.h"

namespace walletdat::bip32 {

using Fingerprint = std::array<std::uint8_t, 4>;
using ChainCode = kesto::SecretArray<32>;

// Hardened child indices carry this bit.
inline constexpr std::uint32_t hardened = 0x80000000u;

// HMAC-SHA512 (RFC 2104, 128-byte block).
// In: key: at most 128 bytes (the only caller passes a 32-byte chain code).
kesto::SecretArray<64> hmac_sha512(ByteView key, ByteView message);

// A BIP 32 extended public key, as an xpub or tpub text gives it.
struct ExtendedPubKey {
    std::array<std::uint8_t, 32> chain_code{};
    Fingerprint parent_fingerprint{};
    std::uint32_t child_number = 0;
    std::uint8_t depth = 0;
    std::array<std::uint8_t, 33> public_key{};
    bool testnet = false;  // the tpub version family
};

// A BIP 32 extended private key; its chain code and secret are wiped when it goes away.
struct ExtendedPrivKey {
    ChainCode chain_code;
    Secret secret;
    Fingerprint parent_fingerprint{};
    std::uint32_t child_number = 0;
    std::uint8_t depth = 0;
    bool testnet = false;  // the tprv/tpub version family

    // Returns: the xpub (tpub) text of the public side, same depth, parent and chain code.
    std::string to_xpub_string() const;
    // Returns: the xprv (tprv) text; the caller wipes it by dropping it.
    kesto::SecureText to_base58() const;

    // Private parent to private child; indices from 2^31 up are hardened.
    // Returns: the child, or Corrupt "BIP32 derivation hit an invalid index" /
    //   Corrupt "BIP32 path is too deep".
    error::Result<ExtendedPrivKey> derive_child(std::uint32_t index) const;
    // derive_child along the path; the first failure ends it; an empty path returns a copy.
    error::Result<ExtendedPrivKey> derive_path(std::span<const std::uint32_t> path) const;
};

// Derives many children of one parent, computing the parent's public key and fingerprint
// once instead of once per child.
class ChildDeriver {
  public:
    // In: parent: must outlive the deriver.
    explicit ChildDeriver(const ExtendedPrivKey& parent);
    // Returns: what parent.derive_child(index) returns.
    error::Result<ExtendedPrivKey> derive(std::uint32_t index) const;

  private:
    const ExtendedPrivKey& parent_;
    std::array<std::uint8_t, 33> parent_public_key_{};
    Fingerprint fingerprint_{};
    bool parent_valid_ = false;
};

// Reads an xpub or tpub text: Base58Check, 78 bytes, a valid compressed key, and a depth-0
// key with a zero parent fingerprint and child number.  Nothing on any other text.
std::optional<ExtendedPubKey> parse_xpub(std::string_view text);
// Reads an xprv or tprv text likewise, with a 0x00 byte before a valid secret.
std::optional<ExtendedPrivKey> parse_xprv(std::string_view text);

}  // namespace walletdat::bip32
