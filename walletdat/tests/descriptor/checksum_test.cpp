/*
 * Checks descriptor checksums by recomputing them: the body is cut from the text, given a fresh
 * checksum and compared with the whole text, so a checksum is right exactly when the input is
 * reproduced.
 */
#include "descriptor/checksum.h"

#include <gtest/gtest.h>

#include "descriptor/tokens.h"
#include "key_fixtures.h"

namespace walletdat::descriptor {
namespace {

TEST(DescriptorChecksum, Bip380CasesHoldExactlyWhenTheChecksumMatches) {
    const auto vectors = testing::read_vectors("bip380-vectors.json");
    for (const auto& c : vectors["checksum_tests"]) {
        std::string text = c["string"].get<std::string>();
        // Where a case has utf8_hex, those raw bytes replace the JSON string as the text under
        // test.
        if (c.contains("utf8_hex")) {
            const auto bytes = testing::unhex(c["utf8_hex"].get<std::string>());
            text.assign(bytes.begin(), bytes.end());
        }
        const std::string expected = c["expected"].get<std::string>();
        SCOPED_TRACE(c["label"].get<std::string>());
        const std::string recomputed = descriptor_checksum(descriptor_body(text));
        if (expected == "valid")
            EXPECT_EQ(recomputed, text);
        else if (expected == "valid_without_checksum")
            EXPECT_EQ(recomputed, text + "#89f8spxm");
        else
            EXPECT_NE(recomputed, text);
    }
}

TEST(DescriptorChecksum, CharactersOutsideTheSetLeaveTheTextAlone) {
    EXPECT_EQ(descriptor_checksum("raw(\xc3\x9c)"), "raw(\xc3\x9c)");
    EXPECT_EQ(descriptor_checksum("pkh(\x7f)"), "pkh(\x7f)");
    EXPECT_FALSE(checksum_characters("a\tb"));
    const std::string empty = descriptor_checksum("");
    // An empty body still gets a checksum: '#' and eight characters, nine in all.
    EXPECT_EQ(empty.size(), 9u);
    EXPECT_EQ(empty[0], '#');
}

}  // namespace
}  // namespace walletdat::descriptor
