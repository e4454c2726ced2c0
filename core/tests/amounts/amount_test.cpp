/*
 * Checks the conversion between LTC text and whole litoshis, 100,000,000 to one LTC, in both
 * directions. parse_ltc is held to a strict form and an upper limit, each with its own message,
 * while format_ltc must write any 64-bit value. The two are not full inverses: formatting groups
 * thousands with commas, which parsing refuses, so the round trip holds only below 1,000 LTC.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "lib/amount.h"
#include "lib/messages.h"

namespace dwc {
namespace {

const std::string bad_form = "enter an amount like 0.025";
// Reported only for text whose form is right, so the form must be judged first.
const std::string over_cap = "more than 84 million LTC";

TEST(ParseLtc, ReadsWellFormedAmounts) {
    struct Case {
        std::string text;
        std::uint64_t litoshis;
    };
    // Up to eight digits may stand on each side of the point, leading zeros included. 0.025
    // becomes 0.02500000 and so 2,500,000 litoshis. The limit is inclusive: 84000000 passes.
    const std::vector<Case> cases = {
        {"0.025", 2'500'000},
        {" 1.5\n", 150'000'000},
        {"\u3000\u00a01.5\u2029", 150'000'000},
        {"0", 0},
        {"0.0", 0},
        {"00000001.10000000", 110'000'000},
        {"0.00000001", 1},
        {"1", 100'000'000},
        {"12345678.12345678", 1'234'567'812'345'678},
        {"84000000", 8'400'000'000'000'000},
        {"84000000.00000000", 8'400'000'000'000'000},
        {"83999999.99999999", 8'399'999'999'999'999},
    };
    for (const Case& c : cases) {
        const auto parsed = parse_ltc(c.text);
        ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
        EXPECT_EQ(*parsed, c.litoshis) << c.text;
    }
}

TEST(ParseLtc, RefusesEveryOtherText) {
    struct Case {
        std::string text;
        std::string message;
    };
    // One litoshi above the limit is already too much. 100000000 has nine digits before the point,
    // so it fails on form although it also exceeds the limit.
    const std::vector<Case> cases = {
        {"84000000.00000001", over_cap},
        {"99999999.99999999", over_cap},
        {"84000001", over_cap},
        {"100000000", bad_form},
        {"", bad_form},
        {"   ", bad_form},
        {"1.", bad_form},
        {".5", bad_form},
        {".", bad_form},
        {"+1", bad_form},
        {"-1", bad_form},
        {"1e3", bad_form},
        {"1,000", bad_form},
        {"1.2.3", bad_form},
        {"0.000000001", bad_form},
        {"１", bad_form},
        {"1 000", bad_form},
        {"1,5", bad_form},
        {"0x10", bad_form},
        {"1.5 LTC", bad_form},
        {"\u200b1", bad_form},
        {std::string("1\0", 2), bad_form},
    };
    for (const Case& c : cases) {
        const auto parsed = parse_ltc(c.text);
        ASSERT_FALSE(parsed) << c.text;
        EXPECT_EQ(parsed.error(), c.message) << c.text;
    }
}

TEST(FormatLtc, WritesGroupedLtcWithoutTrailingZeros) {
    struct Case {
        std::uint64_t litoshis;
        std::string text;
    };
    // 5,460 litoshis are 0.00005460 LTC, and the last zero is dropped. The largest 64-bit value
    // shows that the parser's limit does not apply to formatting.
    const std::vector<Case> cases = {
        {0, "0"},
        {1, "0.00000001"},
        {5'460, "0.0000546"},
        {100'000'000, "1"},
        {150'000'000, "1.5"},
        {123'456'789'012, "1,234.56789012"},
        {100'000'000'000, "1,000"},
        {8'400'000'000'000'000, "84,000,000"},
        {std::numeric_limits<std::uint64_t>::max(), "184,467,440,737.09551615"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_ltc(c.litoshis), c.text) << c.litoshis;
}

TEST(FormatLtc, ReadsBackBelowOneThousandLtc) {
    // 99,999,999,999 litoshis are 999.99999999 LTC, the largest amount written without a comma.
    for (const std::uint64_t litoshis :
         {0ull, 1ull, 5'460ull, 2'500'000ull, 99'999'999'999ull, 12'345'678'901ull}) {
        EXPECT_EQ(parse_ltc(format_ltc(litoshis)).value(), litoshis);
    }
    // One litoshi more gives 1,000, and the comma makes the parser refuse it.
    EXPECT_EQ(parse_ltc(format_ltc(100'000'000'000)).error(), bad_form);
}

TEST(GroupThousands, SeparatesGroupsOfThreeFromTheRight) {
    struct Case {
        std::uint64_t value;
        std::string text;
    };
    // A group behind a comma keeps its zeros, as in 1,000 or the 073 of the largest value, and a
    // full leading group such as 100,000 gets no comma in front.
    const std::vector<Case> cases = {
        {0, "0"},
        {999, "999"},
        {1'000, "1,000"},
        {5'460, "5,460"},
        {1'234'567, "1,234,567"},
        {100'000, "100,000"},
        {std::numeric_limits<std::uint64_t>::max(), "18,446,744,073,709,551,615"},
    };
    for (const Case& c : cases) EXPECT_EQ(group_thousands(c.value), c.text) << c.value;
}

TEST(AmountTooLarge, IsItsMessage) {
    EXPECT_EQ(message::amount_too_large, "amount too large");
}

}  // namespace
}  // namespace dwc
