#include "keys/aes.h"

#include <gtest/gtest.h>

#include "key_fixtures.h"

namespace walletdat {
namespace {

using testing::aes256_cbc_encrypt;
using testing::unhex;

const std::vector<std::uint8_t> key =
    unhex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const std::vector<std::uint8_t> iv = unhex("000102030405060708090a0b0c0d0e0f");

std::optional<kesto::SecureBytes> decrypt(ByteView ciphertext) {
    return aes256_cbc_decrypt(std::span<const std::uint8_t, 32>(key.data(), 32),
                              std::span<const std::uint8_t, 16>(iv.data(), 16), ciphertext);
}

TEST(Aes, RemovesValidPaddingOfEveryLength) {
    for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 32u, 48u}) {
        std::vector<std::uint8_t> plain(length);
        for (std::size_t i = 0; i < length; ++i) plain[i] = static_cast<std::uint8_t>(i * 7);
        const auto plaintext = decrypt(aes256_cbc_encrypt(key, iv, plain));
        ASSERT_TRUE(plaintext) << length;
        EXPECT_TRUE(std::equal(plaintext->begin(), plaintext->end(), plain.begin(), plain.end()));
    }
}

TEST(Aes, RefusesBadLengthsAndBadPadding) {
    // SP 800-38A F.2.5 block 1: its plaintext ends in 0x2a, which is no padding.
    EXPECT_FALSE(decrypt(unhex("f58c4c04d6e5f1ba779eabfb5f7bfbd6")));
    EXPECT_FALSE(decrypt({}));
    EXPECT_FALSE(decrypt(std::vector<std::uint8_t>(47)));

    // Padding bytes that disagree: plaintext 15 x 0x01 then 0x02.
    std::vector<std::uint8_t> plain(16, 0x01);
    plain[15] = 0x02;
    auto ciphertext = aes256_cbc_encrypt(key, iv, plain);
    ciphertext.resize(16);  // drop the padding block so the last plain byte is 0x02
    EXPECT_FALSE(decrypt(ciphertext));

    std::vector<std::uint8_t> zero_pad(16, 0x00);
    ciphertext = aes256_cbc_encrypt(key, iv, zero_pad);
    ciphertext.resize(16);
    EXPECT_FALSE(decrypt(ciphertext));
}

}  // namespace
}  // namespace walletdat
