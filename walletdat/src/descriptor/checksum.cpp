/*
 * Computes the descriptor checksum over a 40-bit state. Each character feeds in its symbol at
 * once, while its group waits until three of them make one more value. Eight zero steps then make
 * room for the checksum, which is read out as eight five-bit characters.
 */
#include "descriptor/checksum.h"

namespace walletdat::descriptor {
namespace {

// The position of a character here gives its group (position / 32) and symbol (position % 32).
constexpr std::string_view input_charset =
    "0123456789()[],'/*abcdefgh@:$%{}"
    "IJKLMNOPQRSTUVWXYZ&+-.;<=>?!^_|~"
    "ijklmnopqrstuvwxyzABCDEFGH`#\"\\ ";
constexpr std::string_view checksum_charset = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";

std::uint64_t polymod_step(std::uint64_t c, unsigned value) {
    // The five bits about to be shifted out choose which constants are mixed back in.
    const std::uint8_t top = static_cast<std::uint8_t>(c >> 35);
    c = ((c & 0x7ffffffffULL) << 5) ^ value;
    if (top & 1) c ^= 0xf5dee51989ULL;
    if (top & 2) c ^= 0xa9fdca3312ULL;
    if (top & 4) c ^= 0x1bab10e32dULL;
    if (top & 8) c ^= 0x3706b1677aULL;
    if (top & 16) c ^= 0x644d626ffdULL;
    return c;
}

}  // namespace

std::optional<std::array<char, 8>> checksum_characters(std::string_view text) {
    std::uint64_t c = 1;
    unsigned group_count = 0;
    unsigned groups = 0;
    for (const char ch : text) {
        const auto position = input_charset.find(ch);
        if (position == std::string_view::npos) return std::nullopt;
        c = polymod_step(c, position & 31);
        // Packs groups in base 3: 0, 1, 2 give 5, and the largest value, 26, still fits five bits.
        groups = groups * 3 + static_cast<unsigned>(position >> 5);
        if (++group_count == 3) {
            c = polymod_step(c, groups);
            groups = 0;
            group_count = 0;
        }
    }
    // One or two groups left over are fed in as they are, without padding.
    if (group_count == 1) c = polymod_step(c, groups);
    if (group_count == 2) c = polymod_step(c, groups);
    for (int i = 0; i < 8; ++i) c = polymod_step(c, 0);
    c ^= 1;

    std::array<char, 8> out{};
    // The highest five bits come first, by a shift of 35, and the lowest last.
    for (int i = 0; i < 8; ++i) out[i] = checksum_charset[(c >> (5 * (7 - i))) & 31];
    return out;
}

std::string descriptor_checksum(std::string_view text) {
    std::string out(text);
    const auto checksum = checksum_characters(text);
    if (!checksum) return out;
    out.push_back('#');
    out.append(checksum->begin(), checksum->end());
    return out;
}

}  // namespace walletdat::descriptor
