/*
 * Checks the saturating sums of Litoshis and the strict reading of decimal LTC texts into litoshi
 * counts. Table entries hold either the expected count or nothing for a refusal, and the unsigned
 * and signed readers are tested apart. The signed reader returns a magnitude with a separate sign
 * flag, so a minus never enters the count itself.
 */
#include <gtest/gtest.h>

#include <QString>

#include <limits>
#include <optional>

#include "services/litoshis.h"

namespace kesto {
namespace {

constexpr quint64 most = std::numeric_limits<quint64>::max();

TEST(Litoshis, SumsSaturateRatherThanWrap) {
    EXPECT_EQ((Litoshis(2) + Litoshis(3)).count(), 5u);
    // Plain unsigned addition would give 0 here, and most - 3 on the next line, so a huge sum
    // would pass for a small one.
    EXPECT_EQ((Litoshis(most) + Litoshis(1)).count(), most);
    EXPECT_EQ((Litoshis(most - 1) + Litoshis(most - 1)).count(), most);
    EXPECT_EQ(Litoshis::supply().count(), 8'400'000'000'000'000u);
}

struct StrictCase {
    const char16_t* text;
    std::optional<quint64> litoshis;  // nothing: refused
};

TEST(StrictDecimalLtc, ReadsOnlyPlainDecimalsWithinTheSupply) {
    // 0.025 times 100'000'000 is 2'500'000. 84000000.00000001 is one litoshi past the supply,
    // while 184467440737.09551615 is exactly the largest quint64, so fitting in 64 bits isn't
    // enough.
    const StrictCase cases[] = {
        {u"0.025", 2'500'000},
        {u"12", 1'200'000'000},
        {u"0", 0},
        {u"0.00000000", 0},
        {u"0.00000001", 1},
        {u"1.500000000000", 150'000'000},  // zeros past the eighth decimal say nothing more
        {u"0084000000", 8'400'000'000'000'000},
        {u"84000000.00000000", 8'400'000'000'000'000},
        {u"84000000.00000001", std::nullopt},
        {u"99999999999", std::nullopt},
        {u"184467440737.09551615", std::nullopt},
        {u"99999999999999999999999999", std::nullopt},
        {u"1e30", std::nullopt},
        {u"NaN", std::nullopt},
        {u"inf", std::nullopt},
        {u"-5", std::nullopt},
        {u"+5", std::nullopt},
        {u"0.000000001", std::nullopt},  // a part of a litoshi
        {u"", std::nullopt},
        {u".5", std::nullopt},
        {u"5.", std::nullopt},
        {u"1.2.3", std::nullopt},
        {u"1,000", std::nullopt},
        {u" 1", std::nullopt},
        {u"1 ", std::nullopt},
        {u"0x10", std::nullopt},
        {u"\u0661", std::nullopt},  // a digit, but not an ASCII one
    };
    for (const StrictCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        const std::optional<Litoshis> read = StrictDecimalLtc::readUnsigned(c.text);
        // Stops at a mismatch, so the expected count below is read only when it exists.
        ASSERT_EQ(read.has_value(), c.litoshis.has_value());
        if (read) {
            EXPECT_EQ(read->count(), *c.litoshis);
        }
    }
}

TEST(StrictDecimalLtc, ASignedAmountTakesOneLeadingMinus) {
    EXPECT_EQ(StrictDecimalLtc::readSigned(u"-0.5"), (SignedAmount{Litoshis(50'000'000), true}));
    EXPECT_EQ(StrictDecimalLtc::readSigned(u"0.5"), (SignedAmount{Litoshis(50'000'000), false}));
    // The sign is kept even for zero, so "-0" and "0" read as different values.
    EXPECT_EQ(StrictDecimalLtc::readSigned(u"-0"), (SignedAmount{Litoshis(0), true}));
    for (const char16_t* refused : {u"--1", u"-", u"- 1", u"-99999999999", u"-NaN", u"1-"}) {
        SCOPED_TRACE(QString::fromUtf16(refused).toStdString());
        EXPECT_FALSE(StrictDecimalLtc::readSigned(refused));
    }
}

}  // namespace
}  // namespace kesto
