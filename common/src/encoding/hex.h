#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/secret/secure_bytes.h"

namespace kesto {

// The digits of lower-case hexadecimal, by value.
inline constexpr char hex_digits[] = "0123456789abcdef";

// Lower-case hexadecimal, two digits a byte.
std::string hex_encode(std::span<const std::uint8_t> bytes);
// The same for key bytes, written straight into wiping storage.
SecureText hex_encode_secret(std::span<const std::uint8_t> bytes);

// Digits of either case, an even number of them; nothing on any other text.
std::optional<std::vector<std::uint8_t>> hex_decode(std::string_view text);
// The same for key texts: the decoded bytes are wiped wherever they end up.
std::optional<SecureBytes> hex_decode_secret(std::string_view text);

}  // namespace kesto
