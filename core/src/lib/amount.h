#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/util/result.h"

namespace dwc {

// Largest amount parse_ltc accepts: 84 million LTC in litoshis.
inline constexpr std::uint64_t max_litoshis = 8'400'000'000'000'000;

// Reads an LTC amount as a person typed it (1 to 8 digits, optionally "." and 1 to 8
// digits, white space around it).  Returns: litoshis; "enter an amount like 0.025" or
// "more than 84 million LTC".
kesto::Result<std::uint64_t> parse_ltc(std::string_view text);

// LTC text of any litoshi amount: grouped whole LTC, then "." and the fraction without
// trailing zeros when there is one ("1,234.56789012", "0.00000001", "1").
std::string format_ltc(std::uint64_t litoshis);

// Decimal with "," between groups of three digits ("1,234,567").
std::string group_thousands(std::uint64_t value);

}  // namespace dwc
