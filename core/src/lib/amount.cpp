/*
 * Converts between LTC text and whole litoshis using integers only, so no amount is rounded.
 * Reading splits the text at the first point, checks both parts and scales the fraction to eight
 * places; formatting does the reverse and adds thousands separators, which the reader does not
 * accept.
 */
#include "lib/amount.h"

#include <algorithm>

#include "common/encoding/decimal.h"
#include "lib/messages.h"
#include "lib/text.h"

namespace dwc {
namespace {

constexpr std::uint64_t litoshis_per_ltc = 100'000'000;
// Limits both parts: it is the number of decimal places of a litoshi and also the longest whole
// part.
constexpr std::size_t max_digits = 8;

bool is_digits(std::string_view part) {
    return !part.empty() && part.size() <= max_digits &&
           std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::uint64_t read_digits(std::string_view digits) {
    std::uint64_t value = 0;
    for (const char c : digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    return value;
}

}  // namespace

kesto::Result<std::uint64_t> parse_ltc(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    const std::size_t point = t.find('.');
    // Without a point, find gives npos and this is the whole text. An empty part fails, so ".5"
    // and "1." are both refused.
    const std::string_view whole = t.substr(0, point);
    if (!is_digits(whole)) return kesto::Failure{message::amount_form};
    std::uint64_t fraction = 0;
    if (point != std::string_view::npos) {
        const std::string_view digits = t.substr(point + 1);
        if (!is_digits(digits)) return kesto::Failure{message::amount_form};
        fraction = read_digits(digits);
        // Pads to eight places: "025" reads as 25, and five more steps make it 2,500,000 litoshis.
        for (std::size_t i = digits.size(); i < max_digits; ++i) fraction *= 10;
    }
    // At most 99,999,999.99999999 LTC: no overflow before the cap is checked.
    const std::uint64_t litoshis = read_digits(whole) * litoshis_per_ltc + fraction;
    if (litoshis > max_litoshis) return kesto::Failure{message::over_amount_cap};
    return litoshis;
}

std::string format_ltc(std::uint64_t litoshis) {
    std::string out = group_thousands(litoshis / litoshis_per_ltc);
    std::uint64_t rest = litoshis % litoshis_per_ltc;
    if (rest == 0) return out;
    std::string digits(max_digits, '0');
    // Fills from the right, so leading zeros stay: a rest of 1 becomes "00000001".
    for (std::size_t i = max_digits; i-- > 0; rest /= 10)
        digits[i] = static_cast<char>('0' + rest % 10);
    // The rest is not 0 here, so a nonzero digit is always found; "50000000" shrinks to "5".
    digits.erase(digits.find_last_not_of('0') + 1);
    out.push_back('.');
    out += digits;
    return out;
}

std::string group_thousands(std::uint64_t value) {
    const kesto::Decimal decimal(value);
    const std::string_view digits = decimal.view();
    const std::size_t count = digits.size();
    std::string out;
    out.reserve(count + count / 3);
    for (std::size_t i = 0; i < count; ++i) {
        // A comma goes in where a multiple of three digits is left: 1234567 gets one before the 2
        // and one before the 5.
        if (i != 0 && (count - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

}  // namespace dwc
