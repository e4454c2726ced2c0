#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace localbridge {

constexpr std::uint64_t litoshis_per_ltc = 100'000'000;

// The bridge's decimal LTC text: "0.025", "12", "-1.5"; no grouping, no trailing zeros.
std::string ltc_text(std::int64_t litoshis);

// Reads "1", "0.5" or "12.00000001" (up to eight decimals, no sign) into litoshis.
std::optional<std::uint64_t> parse_ltc(std::string_view text);

// The amount texts that RPC methods take: always eight decimals.
std::string rpc_amount(std::uint64_t litoshis);

// An amount as RPC answers carry it (a JSON number of LTC) in litoshis.
std::uint64_t litoshis_of_rpc(const nlohmann::json& value);

}  // namespace localbridge
