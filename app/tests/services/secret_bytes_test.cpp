#include <gtest/gtest.h>

#include <utility>

#include "services/secret_bytes.h"

namespace kesto {
namespace {

TEST(SecretBytes, HoldsUtf8AndMovesWithoutACopy) {
    SecretBytes text = SecretBytes::fromUtf8(u"p\u00e4ss \U0001F511");
    EXPECT_EQ(text.text(), "p\xc3\xa4ss \xf0\x9f\x94\x91");
    const std::uint8_t* place = text.data();

    SecretBytes moved = std::move(text);
    EXPECT_EQ(moved.data(), place);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(text.data(), nullptr);

    SecretBytes assigned(3);
    assigned = std::move(moved);
    EXPECT_EQ(assigned.data(), place);
    EXPECT_TRUE(moved.empty());
    EXPECT_TRUE(SecretBytes::fromUtf8(u"").empty());
}

}  // namespace
}  // namespace kesto
