/*
 * Translates between bytes and hexadecimal text. Both decoders share one template whose type
 * parameter picks the result's storage, so key bytes are collected directly in the wiping kind.
 */
#include "common/encoding/hex.h"

namespace kesto {
namespace {

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

template <typename Bytes>
std::optional<Bytes> decode(std::string_view text) {
    // An even length also keeps text[i + 1] below within bounds; empty text passes and yields
    // empty bytes.
    if (text.size() % 2 != 0) return std::nullopt;
    Bytes out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit_value(text[i]);
        const int low = digit_value(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // Both digits are known to be 0 to 15 here, so "3f" gives 3 << 4 | 15 = 63.
        out.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return out;
}

}  // namespace

std::string hex_encode(std::span<const std::uint8_t> bytes) {
    std::string out(bytes.size() * 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out[2 * i] = hex_digits[bytes[i] >> 4];
        out[2 * i + 1] = hex_digits[bytes[i] & 0x0f];
    }
    return out;
}

SecureText hex_encode_secret(std::span<const std::uint8_t> bytes) {
    SecureText out;
    // Reserving the full length up front keeps the text from being moved to a larger buffer as it
    // grows.
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        out.push_back(hex_digits[byte >> 4]);
        out.push_back(hex_digits[byte & 0x0f]);
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> hex_decode(std::string_view text) {
    return decode<std::vector<std::uint8_t>>(text);
}

std::optional<SecureBytes> hex_decode_secret(std::string_view text) {
    return decode<SecureBytes>(text);
}

}  // namespace kesto
