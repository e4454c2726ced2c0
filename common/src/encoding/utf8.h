#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace kesto {

// One character of UTF-8 text: its code point and the bytes it takes.
struct CodePoint {
    char32_t value = 0;
    std::size_t length = 0;
};

// The well-formed UTF-8 sequence at the start of the text, or nothing (also for empty text).
// Defined here so that the readers of typed text, which call it for every character, inline it.
inline std::optional<CodePoint> decode_utf8(std::string_view text) noexcept {
    if (text.empty()) return std::nullopt;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return CodePoint{lead, 1};
    std::size_t length;
    char32_t value;
    char32_t minimum;
    if ((lead & 0xe0) == 0xc0) {
        length = 2, value = lead & 0x1f, minimum = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3, value = lead & 0x0f, minimum = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80) return std::nullopt;
        value = value << 6 | (byte(i) & 0x3f);
    }
    if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
        return std::nullopt;
    return CodePoint{value, length};
}

// Well-formed UTF-8: no overlong forms, no surrogates (U+D800 to U+DFFF), nothing above
// U+10FFFF.
bool is_utf8(std::string_view text) noexcept;

}  // namespace kesto
