/*
 * Checks white-space trimming, case mapping and code point counting on UTF-8 text, including bytes
 * that are not valid UTF-8. The trimming tests pair characters that must go with look-alikes that
 * must stay. Malformed bytes are expected to pass through unchanged and to count as one code point
 * each.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/text.h"

namespace dwc {
namespace {

TEST(TrimWhiteSpace, RemovesEveryWhiteSpaceCharacterAtBothEnds) {
    const std::vector<std::string> white_space = {
        "\t",     "\n",     "\v",     "\f",     "\r",     " ",      "\u0085", "\u00a0", "\u1680",
        "\u2000", "\u2005", "\u200a", "\u2028", "\u2029", "\u202f", "\u205f", "\u3000",
    };
    for (const std::string& space : white_space) {
        // Two copies at the end show that trimming repeats, while the blank inside "a b" must
        // survive.
        EXPECT_EQ(trim_white_space(space + "a b" + space + space), "a b") << space;
        EXPECT_EQ(trim_white_space(space), "") << space;
    }
}

TEST(TrimWhiteSpace, KeepsEverythingElse) {
    struct Case {
        std::string text;
        std::string trimmed;
    };
    // The NUL row passes its length, since a plain literal would end at the NUL; NUL is not
    // trimmed and so shields the blank behind it.
    const std::vector<Case> cases = {
        {"", ""},
        {"abc", "abc"},
        {"\u200babc\u200b", "\u200babc\u200b"},  // zero-width space is no white space
        {"\ufeffabc", "\ufeffabc"},              // nor is the byte-order mark
        {"\u180eabc", "\u180eabc"},              // nor the Mongolian vowel separator
        {"é ", "é"},
        {" \xa0", "\xa0"},  // a stray continuation byte, not U+00A0
        {"\xc2", "\xc2"},
        {"a\xc2\x85", "a"},
        {"\xe3\x80\x80\x80", "\x80"},  // U+3000, then a stray byte
        {std::string("\0 a", 3), std::string("\0 a", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.text;
}

TEST(CaseMapping, UsesTheUnicodeMappingsAndKeepsStrayBytes) {
    EXPECT_EQ(to_lower_case("LTC1Q"), "ltc1q");
    EXPECT_EQ(to_upper_case("ltc1q"), "LTC1Q");
    EXPECT_EQ(to_lower_case("ÉCOLE"), "école");
    // One letter may become two: six code points go in and seven come out.
    EXPECT_EQ(to_upper_case("straße"), "STRASSE");
    // The literal is split because B is a hex digit and would otherwise be read as part of the
    // \xff escape.
    EXPECT_EQ(to_lower_case("A\xff"
                            "B"),
              "a\xff"
              "b");
    EXPECT_EQ(count_code_points("aé€😀"), 4u);
    EXPECT_EQ(count_code_points("a\xff"), 2u);
}

}  // namespace
}  // namespace dwc
