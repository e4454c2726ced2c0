/*
 * Checks Base58 against a file of vectors, over generated lengths, on text with foreign characters
 * and with a checksum. base58_decode returns a variant of bytes or the bad character, so the tests
 * settle which one they hold before they look inside.
 */
#include "common/encoding/base58.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/encoding/hex.h"
#include "test_data.h"

namespace kesto {
namespace {

TEST(Base58, BitcoinCoreVectorsRoundTrip) {
    for (const auto& row : read_test_json("base58_encode_decode.json")) {
        const std::string hex = row[0];
        const std::string text = row[1];
        const auto bytes = hex_decode(hex).value();
        EXPECT_EQ(base58_encode(bytes), text) << hex;
        const auto decoded = base58_decode(text);
        // Stops the test here on a failed decode, as std::get would throw on the other
        // alternative.
        ASSERT_TRUE(std::holds_alternative<SecureBytes>(decoded)) << text;
        const auto& got = std::get<SecureBytes>(decoded);
        EXPECT_EQ(hex_encode(got), hex) << text;
    }
}

// Inputs up to an extended key with its checksum (82 bytes) are worked on the stack, longer
// ones on the heap: both ways round-trip, leading zeros and all.
TEST(Base58, LongAndShortInputsRoundTrip) {
    for (const std::size_t size : {1u, 25u, 82u, 90u, 200u}) {
        for (const std::size_t zeros : {0u, 1u, 3u}) {
            std::vector<std::uint8_t> bytes(size, 0);
            // The minimum keeps the start within the input: with size 1 and zeros 3 the lone byte
            // stays zero. With size 25 and zeros 3, byte 3 is the first one filled, with 760 mod
            // 256 = 248.
            for (std::size_t i = std::min(zeros, size); i < size; ++i)
                bytes[i] = static_cast<std::uint8_t>(251 * i + 7);
            const std::string text = base58_encode(bytes);
            EXPECT_EQ(base58_encode_secret(bytes).view(), text) << size;
            const auto decoded = base58_decode(text);
            ASSERT_TRUE(std::holds_alternative<SecureBytes>(decoded)) << size;
            EXPECT_EQ(hex_encode(std::get<SecureBytes>(decoded)), hex_encode(bytes)) << size;
        }
    }
}

TEST(Base58, FirstCharacterOutsideTheAlphabetIsReported) {
    struct Case {
        std::string_view text;
        std::size_t offset;
    };
    for (const auto& c : {Case{"0", 0}, Case{"11O1", 2}, Case{"abIl", 2}, Case{"ab c", 2}}) {
        const auto decoded = base58_decode(c.text);
        ASSERT_TRUE(std::holds_alternative<Base58BadCharacter>(decoded)) << c.text;
        EXPECT_EQ(std::get<Base58BadCharacter>(decoded).offset, c.offset) << c.text;
    }
}

TEST(Base58Check, EncodesWithChecksumThatVerifies) {
    // Litecoin main-network P2PKH version 0x30 over a zero hash.
    std::vector<std::uint8_t> payload(21, 0);
    payload[0] = 0x30;
    const std::string text = base58check_encode(payload);
    EXPECT_EQ(text[0], 'L');
    const auto decoded = std::get<SecureBytes>(base58_decode(text));
    EXPECT_TRUE(base58_checksum_ok(decoded));
    auto damaged = decoded;
    // One flipped bit in the last byte falls in the checksum, not in the payload, and must still
    // be noticed.
    damaged.back() ^= 1;
    EXPECT_FALSE(base58_checksum_ok(damaged));
}

}  // namespace
}  // namespace kesto
