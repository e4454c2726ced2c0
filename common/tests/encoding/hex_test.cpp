/*
 * Checks hex both ways, for plain and for secret buffers: digits of either case are read,
 * lowercase is written.
 */
#include "common/encoding/hex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kesto {
namespace {

TEST(Hex, DecodesEvenLengthDigitsOfEitherCase) {
    EXPECT_EQ(hex_decode("00Ff").value(), (std::vector<std::uint8_t>{0x00, 0xff}));
    EXPECT_EQ(hex_decode("0A0b").value(), (std::vector<std::uint8_t>{0x0a, 0x0b}));
    EXPECT_TRUE(hex_decode("").value().empty());
    // "abc" fails by its odd length alone; "0g" and "0x00" are even and fail by a character.
    for (const std::string bad : {"abc", "0g", "0x00", " 00", "é0"}) {
        EXPECT_FALSE(hex_decode(bad)) << bad;
        EXPECT_FALSE(hex_decode_secret(bad)) << bad;
    }
    EXPECT_EQ(hex_encode(hex_decode_secret("00Ff").value()), "00ff");
    EXPECT_EQ(hex_encode_secret(hex_decode("00Ff7a").value()).view(), "00ff7a");
}

}  // namespace
}  // namespace kesto
