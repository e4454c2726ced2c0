/*
 * Reads and writes integers over bytes that all differ, so that a wrong byte order shows in the
 * value. The writers return the position just past their last byte, and the appenders extend a
 * vector.
 */
#include "common/encoding/endian.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace kesto {
namespace {

constexpr std::array<std::uint8_t, 8> bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};

TEST(Endian, ReadsBothOrders) {
    EXPECT_EQ(read_le16(bytes.data()), 0x0201u);
    EXPECT_EQ(read_le32(bytes.data()), 0x04030201u);
    EXPECT_EQ(read_le64(bytes.data()), 0x0807060504030201u);
    EXPECT_EQ(read_be16(bytes.data()), 0x0102u);
    EXPECT_EQ(read_be32(bytes.data()), 0x01020304u);
}

TEST(Endian, WritesWhatItReads) {
    std::array<std::uint8_t, 8> out{};
    EXPECT_EQ(write_le32(out.data(), 0xFFFEFDFC), out.data() + 4);
    // The zeros after the fourth byte show that the write kept to its width.
    EXPECT_EQ(out, (std::array<std::uint8_t, 8>{0xFC, 0xFD, 0xFE, 0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(write_le64(out.data(), 0x0807060504030201), out.data() + 8);
    EXPECT_EQ(out, bytes);
    EXPECT_EQ(write_be32(out.data(), 0x0A0B0C0D), out.data() + 4);
    EXPECT_EQ(read_be32(out.data()), 0x0A0B0C0Du);

    // Starts with one byte in place, to show that appending leaves earlier contents alone.
    std::vector<std::uint8_t> appended{0xAA};
    append_le32(appended, 0x04030201);
    append_le64(appended, 0x0807060504030201);
    EXPECT_EQ(appended, (std::vector<std::uint8_t>{0xAA, 1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8}));
}

}  // namespace
}  // namespace kesto
