/*
 * Converts between integers and bytes with shifts alone, so the results depend neither on the
 * host's byte order nor on the alignment of the pointers. Because writers return the advanced
 * pointer, fields can be written one after another.
 */
#pragma once

#include <cstdint>
#include <vector>

// Integers in the byte orders of the formats the wallet reads and writes.  Readers take a
// pointer to bytes the caller has checked are there; writers return the byte after theirs.
namespace kesto {

inline std::uint16_t read_le16(const std::uint8_t* in) noexcept {
    return static_cast<std::uint16_t>(in[0] | in[1] << 8);
}

inline std::uint32_t read_le32(const std::uint8_t* in) noexcept {
    // Each byte is widened before its shift: left as a promoted int, a top byte of 0x80 or more
    // would reach the sign bit.
    return std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 | std::uint32_t{in[2]} << 16 |
           std::uint32_t{in[3]} << 24;
}

inline std::uint64_t read_le64(const std::uint8_t* in) noexcept {
    // The upper half is widened first, since shifting a 32-bit value by 32 is undefined.
    return std::uint64_t{read_le32(in)} | std::uint64_t{read_le32(in + 4)} << 32;
}

inline std::uint16_t read_be16(const std::uint8_t* in) noexcept {
    return static_cast<std::uint16_t>(in[0] << 8 | in[1]);
}

inline std::uint32_t read_be32(const std::uint8_t* in) noexcept {
    return std::uint32_t{in[0]} << 24 | std::uint32_t{in[1]} << 16 | std::uint32_t{in[2]} << 8 |
           std::uint32_t{in[3]};
}

inline std::uint8_t* write_le32(std::uint8_t* out, std::uint32_t value) noexcept {
    for (int i = 0; i < 4; ++i) *out++ = static_cast<std::uint8_t>(value >> (8 * i));
    return out;
}

inline std::uint8_t* write_le64(std::uint8_t* out, std::uint64_t value) noexcept {
    for (int i = 0; i < 8; ++i) *out++ = static_cast<std::uint8_t>(value >> (8 * i));
    return out;
}

inline std::uint8_t* write_be32(std::uint8_t* out, std::uint32_t value) noexcept {
    // Counts down to put the top byte first: 0x01020304 is written as 01 02 03 04.
    for (int i = 3; i >= 0; --i) *out++ = static_cast<std::uint8_t>(value >> (8 * i));
    return out;
}

inline void append_le32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline void append_le64(std::vector<std::uint8_t>& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace kesto
