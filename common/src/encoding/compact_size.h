#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/encoding/endian.h"

// Bitcoin's compact size: a value below 0xFD in one byte, else 0xFD, 0xFE or 0xFF followed by
// the value in 2, 4 or 8 bytes, little-endian.
namespace kesto {

// The bytes of the shortest compact size of value: 1, 3, 5 or 9.
constexpr std::size_t compact_size_length(std::uint64_t value) noexcept {
    return value < 0xFD ? 1 : value <= 0xFFFF ? 3 : value <= 0xFFFF'FFFF ? 5 : 9;
}

// Appends the shortest compact size of value.
inline void write_compact_size(std::uint64_t value, std::vector<std::uint8_t>& out) {
    if (value < 0xFD) {
        out.push_back(static_cast<std::uint8_t>(value));
    } else if (value <= 0xFFFF) {
        out.push_back(0xFD);
        out.push_back(static_cast<std::uint8_t>(value));
        out.push_back(static_cast<std::uint8_t>(value >> 8));
    } else if (value <= 0xFFFF'FFFF) {
        out.push_back(0xFE);
        append_le32(out, static_cast<std::uint32_t>(value));
    } else {
        out.push_back(0xFF);
        append_le64(out, value);
    }
}

// A compact size as read: its value and the bytes it took, 1, 3, 5 or 9 (more than
// compact_size_length of the value when it is not written in its shortest form).
struct CompactSize {
    std::uint64_t value = 0;
    std::size_t length = 0;
};

// The compact size at the start of bytes, or nothing when its bytes run out.
inline std::optional<CompactSize> read_compact_size(std::span<const std::uint8_t> bytes) noexcept {
    if (bytes.empty()) return std::nullopt;
    const std::uint8_t first = bytes[0];
    if (first < 0xFD) return CompactSize{first, 1};
    const std::size_t width = first == 0xFD ? 2 : first == 0xFE ? 4 : 8;
    if (bytes.size() < 1 + width) return std::nullopt;
    const std::uint8_t* in = bytes.data() + 1;
    const std::uint64_t value = width == 2   ? read_le16(in)
                                : width == 4 ? read_le32(in)
                                             : read_le64(in);
    return CompactSize{value, 1 + width};
}

}  // namespace kesto
