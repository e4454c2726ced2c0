#include "encoding/base58.h"

#include <gtest/gtest.h>

#include "encoding/hex.h"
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
        ASSERT_TRUE(std::holds_alternative<SecureBytes>(decoded)) << text;
        const auto& got = std::get<SecureBytes>(decoded);
        EXPECT_EQ(hex_encode(got), hex) << text;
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
    damaged.back() ^= 1;
    EXPECT_FALSE(base58_checksum_ok(damaged));
}

}  // namespace
}  // namespace kesto
