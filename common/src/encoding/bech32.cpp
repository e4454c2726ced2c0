#include "encoding/bech32.h"

namespace kesto::bech32 {

int charset_value(char c) {
    const auto at = charset.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

std::vector<std::uint8_t> hrp_expand(std::string_view hrp) {
    std::vector<std::uint8_t> out;
    out.reserve(hrp.size() * 2 + 1);
    for (const char c : hrp) out.push_back(static_cast<std::uint8_t>(c) >> 5);
    out.push_back(0);
    for (const char c : hrp) out.push_back(static_cast<std::uint8_t>(c) & 0x1f);
    return out;
}

std::uint32_t polymod(std::span<const std::uint8_t> values) {
    static constexpr std::uint32_t generator[] = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd,
                                                  0x2a1462b3};
    std::uint32_t state = 1;
    for (const std::uint8_t value : values) {
        const std::uint32_t top = state >> 25;
        state = ((state & 0x1ffffff) << 5) ^ value;
        for (int i = 0; i < 5; ++i)
            if ((top >> i) & 1) state ^= generator[i];
    }
    return state;
}

std::optional<std::vector<std::uint8_t>> convert_bits(std::span<const std::uint8_t> data, int from,
                                                      int to, bool pad) {
    std::vector<std::uint8_t> out;
    out.reserve(data.size() * static_cast<std::size_t>(from) / static_cast<std::size_t>(to) + 1);
    std::uint32_t accumulator = 0;
    int bits = 0;
    const std::uint32_t max_value = (1u << to) - 1;
    for (const std::uint8_t value : data) {
        accumulator = (accumulator << from) | value;
        bits += from;
        while (bits >= to) {
            bits -= to;
            out.push_back(static_cast<std::uint8_t>((accumulator >> bits) & max_value));
        }
    }
    if (pad) {
        if (bits > 0)
            out.push_back(static_cast<std::uint8_t>((accumulator << (to - bits)) & max_value));
    } else if (bits >= from || ((accumulator << (to - bits)) & max_value) != 0) {
        return std::nullopt;
    }
    return out;
}

std::string segwit_encode(std::string_view hrp, std::uint8_t witness_version,
                          std::span<const std::uint8_t> program) {
    std::vector<std::uint8_t> data{witness_version};
    const auto groups = convert_bits(program, 8, 5, true);
    data.insert(data.end(), groups->begin(), groups->end());

    std::vector<std::uint8_t> checked = hrp_expand(hrp);
    checked.insert(checked.end(), data.begin(), data.end());
    checked.insert(checked.end(), 6, 0);
    const std::uint32_t checksum = polymod(checked) ^ checksum_constant(witness_version);

    std::string out;
    out.reserve(hrp.size() + 1 + data.size() + 6);
    out.append(hrp);
    out.push_back('1');
    for (const std::uint8_t value : data) out.push_back(charset[value]);
    for (int i = 0; i < 6; ++i) out.push_back(charset[(checksum >> (5 * (5 - i))) & 0x1f]);
    return out;
}

}  // namespace kesto::bech32
