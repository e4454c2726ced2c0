#include "common/encoding/utf8.h"

#include <cstdint>

namespace kesto {
namespace {

// The length of the character at position i, or 0.  Kept out of is_utf8's loop, which then
// spends few instructions on each ASCII byte.
[[gnu::noinline]] std::size_t character_length(std::string_view text, std::size_t i) noexcept {
    const auto decoded = decode_utf8(text.substr(i));
    return decoded ? decoded->length : 0;
}

}  // namespace

bool is_utf8(std::string_view text) noexcept {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = character_length(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

}  // namespace kesto
