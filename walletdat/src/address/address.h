#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace walletdat::address {

// Base58Check of the version byte followed by the 20-byte hash.
std::string base58check_address(std::uint8_t version, std::span<const std::uint8_t, 20> hash);

// Bech32 (witness version 0) or bech32m (1 and above), lower case.
std::string segwit_address(std::string_view hrp, std::uint8_t witness_version,
                           std::span<const std::uint8_t> program);

// The BIP 341 key-path tweak TaggedHash("TapTweak", x) of an x-only key; nothing when it is
// not below the group order.
std::optional<std::array<std::uint8_t, 32>> tap_tweak(std::span<const std::uint8_t, 32> x);

}  // namespace walletdat::address
