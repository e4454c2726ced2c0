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
std::optional<CodePoint> decode_utf8(std::string_view text) noexcept;

// Well-formed UTF-8: no overlong forms, no surrogates (U+D800 to U+DFFF), nothing above
// U+10FFFF.
bool is_utf8(std::string_view text) noexcept;

}  // namespace kesto
