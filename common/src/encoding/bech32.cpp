#include "common/encoding/bech32.h"

#include <array>

namespace kesto::bech32 {
namespace {

constexpr std::uint32_t generator[] = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd, 0x2a1462b3};

// For each value of the five bits shifted out of the state, the generators they select,
// XORed together: one look-up per step instead of five tests.
constexpr std::array<std::uint32_t, 32> generator_sums = [] {
    std::array<std::uint32_t, 32> sums{};
    for (std::uint32_t top = 0; top < 32; ++top)
        for (int i = 0; i < 5; ++i)
            if ((top >> i) & 1) sums[top] ^= generator[i];
    return sums;
}();

// One value more into the checksum's state.
std::uint32_t polymod_step(std::uint32_t state, std::uint8_t value) {
    return ((state & 0x1ffffff) << 5) ^ value ^ generator_sums[state >> 25];
}

}  // namespace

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
    std::uint32_t state = 1;
    for (const std::uint8_t value : values) state = polymod_step(state, value);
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
    std::string out;
    out.reserve(hrp.size() + 1 + 1 + (program.size() * 8 + 4) / 5 + 6);
    out.append(hrp);
    out.push_back('1');
    // The checksum covers the expanded hrp, the data and six zeros; each value is fed to it
    // as it is written, so that no copy of the data is made (addresses are made by the
    // thousand when a wallet is opened).
    std::uint32_t state = 1;
    for (const char c : hrp) state = polymod_step(state, static_cast<std::uint8_t>(c) >> 5);
    state = polymod_step(state, 0);
    for (const char c : hrp) state = polymod_step(state, static_cast<std::uint8_t>(c) & 0x1f);
    const auto put = [&](std::uint8_t value) {
        state = polymod_step(state, value);
        out.push_back(charset[value]);
    };
    put(witness_version);
    // The program regrouped from 8-bit to 5-bit values, the last one padded with zeros.
    std::uint32_t accumulator = 0;
    int bits = 0;
    for (const std::uint8_t byte : program) {
        accumulator = (accumulator << 8 | byte) & 0xfff;
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            put(static_cast<std::uint8_t>((accumulator >> bits) & 0x1f));
        }
    }
    if (bits > 0) put(static_cast<std::uint8_t>((accumulator << (5 - bits)) & 0x1f));
    for (int i = 0; i < 6; ++i) state = polymod_step(state, 0);
    const std::uint32_t checksum = state ^ checksum_constant(witness_version);
    for (int i = 0; i < 6; ++i) out.push_back(charset[(checksum >> (5 * (5 - i))) & 0x1f]);
    return out;
}

}  // namespace kesto::bech32
