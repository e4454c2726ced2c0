#pragma once

#include <cstdint>

// What every transaction the wallet makes, payment or sweep, keeps to.
namespace dwc::policy {

// The smallest output: Litecoin's dust limit in litoshis.
inline constexpr std::uint64_t dust_limit = 5'460;
// The largest fee the wallet signs, in litoshis.
inline constexpr std::uint64_t fee_cap = 250'000;
inline constexpr std::uint32_t tx_version = 2;
// Replaceable, with no relative lock time.
inline constexpr std::uint32_t input_sequence = 0xFFFFFFFD;
// A coin of a coinbase transaction can be spent once it has this many confirmations.
inline constexpr std::int64_t coinbase_maturity = 100;
// The largest transaction a node relays: 400,000 weight units, 100,000 virtual bytes.
inline constexpr std::uint64_t max_standard_vsize = 100'000;

}  // namespace dwc::policy
