/*
 * Takes the compact size encoding through the values where its width changes, then through forms
 * longer than needed and input cut short. A read gives the value and the number of bytes it used,
 * or nothing.
 */
#include "common/encoding/compact_size.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/encoding/hex.h"

namespace kesto {
namespace {

TEST(CompactSize, WritesTheShortestFormAndReadsItBack) {
    // The values sit on both sides of each step: 252 is a single byte, 253 takes the prefix fd and
    // two little-endian bytes, 65536 takes fe and four, 4294967296 takes ff and eight.
    const struct {
        std::uint64_t value;
        std::string hex;
    } cases[] = {
        {0, "00"},
        {252, "fc"},
        {253, "fdfd00"},
        {65535, "fdffff"},
        {65536, "fe00000100"},
        {4294967295u, "feffffffff"},
        {4294967296u, "ff0000000001000000"},
        {0xFFFFFFFFFFFFFFFFu, "ffffffffffffffffff"},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> out;
        write_compact_size(c.value, out);
        EXPECT_EQ(hex_encode(out), c.hex) << c.value;
        EXPECT_EQ(compact_size_length(c.value), out.size()) << c.value;
        const auto read = read_compact_size(out);
        ASSERT_TRUE(read) << c.hex;
        EXPECT_EQ(read->value, c.value);
        EXPECT_EQ(read->length, out.size());
    }
}

// A form longer than the value needs reads with its own length, which tells it from the
// shortest form.
TEST(CompactSize, ReadsLongerFormsWithTheirLength) {
    const struct {
        std::string hex;
        std::uint64_t value;
        std::size_t length;
        bool shortest;
    } cases[] = {
        {"fd0500", 5, 3, false},
        {"fe05000000", 5, 5, false},
        {"ff0500000000000000", 5, 9, false},
        {"fe00000100", 65536, 5, true},
        {"0a0b0c", 10, 1, true},  // the bytes after it are not its own
    };
    for (const auto& c : cases) {
        const auto read = read_compact_size(hex_decode(c.hex).value());
        ASSERT_TRUE(read) << c.hex;
        EXPECT_EQ(read->value, c.value) << c.hex;
        EXPECT_EQ(read->length, c.length) << c.hex;
        // For fd0500 the value 5 needs one byte but three were read, so the lengths differ and the
        // form is not the shortest.
        EXPECT_EQ(compact_size_length(read->value) == read->length, c.shortest) << c.hex;
    }
}

TEST(CompactSize, NothingWhenItsBytesRunOut) {
    // Each input ends early: fe050000 has three of the four bytes its prefix calls for.
    for (const std::string hex : {"", "fd", "fd05", "fe050000", "ff05000000000000"})
        EXPECT_FALSE(read_compact_size(hex_decode(hex).value())) << hex;
}

}  // namespace
}  // namespace kesto
