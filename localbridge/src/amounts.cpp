/*
 * Turns litoshi counts into decimal LTC text and back in integer arithmetic, so no rounding
 * enters; only amounts from RPC answers pass through a double. Of the two writers one trims
 * trailing zeros and the other keeps all eight decimals.
 */
#include "amounts.h"

#include <cmath>
#include <stdexcept>

namespace localbridge {

std::string ltc_text(std::int64_t litoshis) {
    const bool negative = litoshis < 0;
    // Negating as unsigned also holds for the lowest int64 value, which has no positive
    // counterpart.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(litoshis) : static_cast<std::uint64_t>(litoshis);
    std::string text = std::to_string(magnitude / litoshis_per_ltc);
    std::string fraction = std::to_string(magnitude % litoshis_per_ltc);
    // Restores the leading zeros that to_string drops: 2500000 becomes "02500000", then "025"
    // after trimming, so the text is "0.025".
    fraction.insert(0, 8 - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) text += "." + fraction;
    return negative && magnitude != 0 ? "-" + text : text;
}

std::optional<std::uint64_t> parse_ltc(std::string_view text) {
    const auto point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // Eight digits on each side keep the result below 10^16 litoshis, so the sums can't overflow.
    if (whole.empty() || whole.size() > 8) return std::nullopt;
    if (point != std::string_view::npos && (fraction.empty() || fraction.size() > 8))
        return std::nullopt;
    std::uint64_t litoshis = 0;
    for (const char c : whole) {
        if (c < '0' || c > '9') return std::nullopt;
        litoshis = litoshis * 10 + static_cast<std::uint64_t>(c - '0');
    }
    litoshis *= litoshis_per_ltc;
    // Each decimal is worth a tenth of the one before: in "0.05" the 5 meets a scale of 1000000
    // and adds 5000000.
    std::uint64_t scale = litoshis_per_ltc;
    for (const char c : fraction) {
        if (c < '0' || c > '9') return std::nullopt;
        scale /= 10;
        litoshis += static_cast<std::uint64_t>(c - '0') * scale;
    }
    return litoshis;
}

std::string rpc_amount(std::uint64_t litoshis) {
    std::string fraction = std::to_string(litoshis % litoshis_per_ltc);
    fraction.insert(0, 8 - fraction.size(), '0');
    return std::to_string(litoshis / litoshis_per_ltc) + "." + fraction;
}

// Rounds instead of truncating: 0.29 times 10^8 comes out just under 29000000 in a double, and
// truncation would lose a litoshi.
std::uint64_t litoshis_of_rpc(const nlohmann::json& value) {
    const double ltc = value.get<double>();
    if (!std::isfinite(ltc) || ltc < 0) throw std::runtime_error("the node gave a negative amount");
    // Every amount below 90 million LTC is exact to the litoshi in a double.
    return static_cast<std::uint64_t>(std::llround(ltc * static_cast<double>(litoshis_per_ltc)));
}

}  // namespace localbridge
