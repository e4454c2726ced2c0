#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "common/secret/secure_bytes.h"

namespace kesto {

// Base58 with the Bitcoin alphabet.  Scratch space is wiped, since WIF and extended
// private keys pass through here.
std::string base58_encode(std::span<const std::uint8_t> bytes);
SecureText base58_encode_secret(std::span<const std::uint8_t> bytes);

// Base58Check: the bytes followed by the first four bytes of their SHA-256d.
std::string base58check_encode(std::span<const std::uint8_t> bytes);
SecureText base58check_encode_secret(std::span<const std::uint8_t> bytes);

// Why a text did not decode: the byte offset of the first character outside the alphabet.
struct Base58BadCharacter {
    std::size_t offset;
};

// Decodes the whole text; the first character outside the alphabet decides the failure.
std::variant<SecureBytes, Base58BadCharacter> base58_decode(std::string_view text);

// True when the last four bytes are the SHA-256d checksum of the ones before them.
bool base58_checksum_ok(std::span<const std::uint8_t> decoded);

}  // namespace kesto
