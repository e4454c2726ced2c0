#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "secret/secure_bytes.h"

namespace kesto {

// Lower-case hexadecimal, two digits a byte.
std::string hex_encode(std::span<const std::uint8_t> bytes);

// Digits of either case, an even number of them; nothing on any other text.
std::optional<std::vector<std::uint8_t>> hex_decode(std::string_view text);
// The same for key texts: the decoded bytes are wiped wherever they end up.
std::optional<SecureBytes> hex_decode_secret(std::string_view text);

}  // namespace kesto
