#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace walletdat::descriptor {

// Returns: the text, "#" and its 8-character BIP 380 checksum; the text unchanged (and
//   without "#") when a character lies outside the descriptor character set.
std::string descriptor_checksum(std::string_view text);

// The 8 checksum characters alone, for texts that hold secrets; nothing when a character lies
// outside the descriptor character set.
std::optional<std::array<char, 8>> checksum_characters(std::string_view text);

}  // namespace walletdat::descriptor
