#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kesto::bech32 {

// The data alphabet: character i stands for the 5-bit value i.
inline constexpr std::string_view charset = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";

// Checksum constants: bech32 for witness version 0, bech32m for versions 1 to 16.
inline constexpr std::uint32_t bech32_constant = 1;
inline constexpr std::uint32_t bech32m_constant = 0x2bc830a3;

constexpr std::uint32_t checksum_constant(unsigned witness_version) {
    return witness_version == 0 ? bech32_constant : bech32m_constant;
}

// Value of a data character (lower case only), or -1.
int charset_value(char c);

// The hrp's high bits, a zero, then its low bits, as the checksum covers them.
std::vector<std::uint8_t> hrp_expand(std::string_view hrp);

std::uint32_t polymod(std::span<const std::uint8_t> values);

// Regroups from `from`-bit to `to`-bit values; nothing when unpadded input leaves
// leftover bits that are too many or not zero.
std::optional<std::vector<std::uint8_t>> convert_bits(std::span<const std::uint8_t> data, int from,
                                                      int to, bool pad);

// A segwit address: hrp, "1", version, program and checksum, neither length-checked nor
// case-changed.
std::string segwit_encode(std::string_view hrp, std::uint8_t witness_version,
                          std::span<const std::uint8_t> program);

}  // namespace kesto::bech32
