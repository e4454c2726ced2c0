/*
 * Pins down the conversions between typed or bridge texts and litoshis, in both directions, for
 * LTC, litoshis and dollars. Strict input goes through parseAmount, which returns litoshis or
 * throws a UnitError, and tables of ParseCase run through expectParses check either result. Bridge
 * texts take a lenient path that yields zero or a partial value instead of an error. Dollar
 * conversions also need a price that is usable at a given moment, so the tests pass a fixed time
 * along with the price.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include <limits>
#include <variant>

#include "services/amounts.h"
#include "services/litoshis.h"

namespace kesto {
namespace {

const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
// At this price one cent is 100,000,000 / 8,000 = 12,500 litoshis, the factor behind the dollar
// figures in the tables. $6.42 is 642 cents, so it reads as 642 × 12,500 = 8,025,000.
const LTCPrice eightyDollars{.usdCents = 8'000, .fetched = now};

// These sentences are compared in full with UnitError::message(), so a change of wording in the
// parser has to be made here too.
constexpr const char* ltcMalformed = "Enter an amount like 0.025.";
constexpr const char* ltcTooPrecise = "LTC has at most 8 decimal places.";
constexpr const char* litoshisFractional =
    "Litoshis are whole numbers. Enter an amount like 10,000.";
constexpr const char* litoshisMalformed = "Enter an amount like 10,000.";
constexpr const char* priceUnavailable =
    "The LTC price isn't available right now, so nothing can be sent in USD. Switch to LTC or "
    "litoshis.";
constexpr const char* usdMalformed = "Enter a dollar amount like 6.42.";
constexpr const char* tooMuch = "That's more than 84 million LTC.";

// Either the litoshis a text reads as, or the sentence it is refused with.
using Outcome = std::variant<quint64, const char*>;

struct ParseCase {
    const char16_t* text;
    AmountUnit unit;
    Outcome expected;
};

std::string describe(const ParseCase& c) {
    return QString::fromUtf16(c.text).toStdString() + " in " + rawText(c.unit).toStdString();
}

// Either outcome can be the wrong one, so both the return path and the catch path look at which
// alternative was expected. Failures here are non-fatal, which lets a table run on after a bad
// case, and describe() names the text and unit because the reported source position lies in this
// helper. An exception other than UnitError is not caught and fails the calling test.
void expectParses(const ParseCase& c, const std::optional<LTCPrice>& price = eightyDollars) {
    try {
        const quint64 litoshis = parseAmount(QStringView(c.text), c.unit, price, now);
        if (const auto* sentence = std::get_if<const char*>(&c.expected)) {
            ADD_FAILURE() << describe(c) << " read as " << litoshis << ", expected \"" << *sentence
                          << "\"";
        } else {
            EXPECT_EQ(litoshis, std::get<quint64>(c.expected)) << describe(c);
        }
    } catch (const UnitError& error) {
        if (const auto* sentence = std::get_if<const char*>(&c.expected)) {
            EXPECT_EQ(error.message(), QString::fromUtf8(*sentence)) << describe(c);
        } else {
            ADD_FAILURE() << describe(c) << " refused: " << error.what();
        }
    }
}

// Whitespace around the whole text is dropped, tabs and newlines included, but a newline between
// number and suffix is refused. The whole part may have up to eight digits, counting leading
// zeros: 99999999.99999999 is well formed and fails on the 84 million limit, while 123456789 is
// malformed. The limit itself is accepted, and one litoshi more is not. Decimal places are counted
// before the digits are checked, so x.123456789 is reported as too precise rather than malformed.
TEST(ParseAmount, ReadsLtc) {
    const ParseCase cases[] = {
        {u"0.025", AmountUnit::ltc, quint64{2'500'000}},
        {u"1,000.5", AmountUnit::ltc, quint64{100'050'000'000}},
        {u"0.5 LTC", AmountUnit::ltc, quint64{50'000'000}},
        {u"0.5ltc", AmountUnit::ltc, quint64{50'000'000}},
        {u"  0.5 Ltc\n", AmountUnit::ltc, quint64{50'000'000}},
        {u"\t0.5\t", AmountUnit::ltc, quint64{50'000'000}},
        {u"12", AmountUnit::ltc, quint64{1'200'000'000}},
        {u"0", AmountUnit::ltc, quint64{0}},
        {u"0.00000001", AmountUnit::ltc, quint64{1}},
        {u"00000000.1", AmountUnit::ltc, quint64{10'000'000}},
        {u"84000000", AmountUnit::ltc, quint64{8'400'000'000'000'000}},
        {u"84000000.00000001", AmountUnit::ltc, tooMuch},
        {u"99999999.99999999", AmountUnit::ltc, tooMuch},
        {u"123456789", AmountUnit::ltc, ltcMalformed},
        {u"0.12345678", AmountUnit::ltc, quint64{12'345'678}},
        {u"0.123456789", AmountUnit::ltc, ltcTooPrecise},
        {u"x.123456789", AmountUnit::ltc, ltcTooPrecise},
        {u"5.", AmountUnit::ltc, ltcMalformed},
        {u".5", AmountUnit::ltc, ltcMalformed},
        {u"1.2.3", AmountUnit::ltc, ltcMalformed},
        {u"1 000", AmountUnit::ltc, ltcMalformed},
        {u"-1", AmountUnit::ltc, ltcMalformed},
        {u"+1", AmountUnit::ltc, ltcMalformed},
        {u"", AmountUnit::ltc, ltcMalformed},
        {u"LTC", AmountUnit::ltc, ltcMalformed},
        {u"0.5\nLTC", AmountUnit::ltc, ltcMalformed},
        {u"\u0661", AmountUnit::ltc, ltcMalformed},  // an Arabic-Indic one is not an ASCII digit
        {u"1e3", AmountUnit::ltc, ltcMalformed},
    };
    for (const ParseCase& c : cases) expectParses(c);
}

// Counting UTF-16 units would find nine after the point here and give the precision message
// instead of the malformed one.
TEST(ParseAmount, CountsDecimalPlacesInCharactersNotCodeUnits) {
    // Eight characters after the point, one of them a digit with a combining mark: a wrong
    // character, not a ninth decimal.
    expectParses(
        {u"1.1234567"
         u"8\u0301",
         AmountUnit::ltc, ltcMalformed});
}

// Spaces and underscores may separate digits, a tab may not, and one unit suffix is allowed in any
// of the forms shown. A point is reported as a fraction even with nothing after it, as in "1.".
// Sixteen digits is the longest number read: 9999999999999999 gets as far as the 84 million LTC
// limit, and a seventeenth digit makes the text malformed.
TEST(ParseAmount, ReadsLitoshis) {
    const ParseCase cases[] = {
        {u"10,000", AmountUnit::litoshis, quint64{10'000}},
        {u"10 000 lits", AmountUnit::litoshis, quint64{10'000}},
        {u"10_000litoshis", AmountUnit::litoshis, quint64{10'000}},
        {u"1 litoshi", AmountUnit::litoshis, quint64{1}},
        {u"25 LIT", AmountUnit::litoshis, quint64{25}},
        {u"0", AmountUnit::litoshis, quint64{0}},
        {u"1.5", AmountUnit::litoshis, litoshisFractional},
        {u"1.", AmountUnit::litoshis, litoshisFractional},
        {u"litoshis", AmountUnit::litoshis, litoshisMalformed},
        {u"10 lits lits", AmountUnit::litoshis, litoshisMalformed},
        {u"", AmountUnit::litoshis, litoshisMalformed},
        {u"-5", AmountUnit::litoshis, litoshisMalformed},
        {u"5\t000", AmountUnit::litoshis, litoshisMalformed},
        {u"8400000000000000", AmountUnit::litoshis, quint64{8'400'000'000'000'000}},
        {u"8400000000000001", AmountUnit::litoshis, tooMuch},
        {u"9999999999999999", AmountUnit::litoshis, tooMuch},
        {u"12345678901234567", AmountUnit::litoshis, litoshisMalformed},
    };
    for (const ParseCase& c : cases) expectParses(c);
}

// The dollar sign is optional, comes first and may be followed by a space. One decimal means tens
// of cents, so 6.4 equals 6.40, but a third decimal is refused rather than rounded. Twelve whole
// digits are read and then measured against the limit; thirteen are malformed. The limit applies
// to the converted amount: 6,720,000,000 dollars at $80 is exactly 84 million LTC, and one more
// cent adds 12,500 litoshis and exceeds it.
TEST(ParseAmount, ReadsDollarsAtThePrice) {
    const ParseCase cases[] = {
        {u"$6.42", AmountUnit::usd, quint64{8'025'000}},
        {u"6.4", AmountUnit::usd, quint64{8'000'000}},
        {u"6.40", AmountUnit::usd, quint64{8'000'000}},
        {u"$1,000", AmountUnit::usd, quint64{1'250'000'000}},
        {u"$ 1,000.50", AmountUnit::usd, quint64{1'250'625'000}},
        {u"80", AmountUnit::usd, quint64{100'000'000}},
        {u"0", AmountUnit::usd, quint64{0}},
        {u"$0.00", AmountUnit::usd, quint64{0}},
        {u"6.425", AmountUnit::usd, usdMalformed},
        {u"$.50", AmountUnit::usd, usdMalformed},
        {u"6.", AmountUnit::usd, usdMalformed},
        {u"$$6", AmountUnit::usd, usdMalformed},
        {u"6$", AmountUnit::usd, usdMalformed},
        {u"-6", AmountUnit::usd, usdMalformed},
        {u"", AmountUnit::usd, usdMalformed},
        {u"999999999999", AmountUnit::usd, tooMuch},
        {u"1234567890123", AmountUnit::usd, usdMalformed},
        {u"6720000000", AmountUnit::usd, quint64{8'400'000'000'000'000}},
        {u"6720000000.01", AmountUnit::usd, tooMuch},
    };
    for (const ParseCase& c : cases) expectParses(c);
}

// The two cases fall on either side of a half: 100,000,000 / 3 has the fraction .33 and goes down,
// 200,000,000 / 7 has .57 and goes up. Truncating would pass the first and fail the second.
TEST(ParseAmount, RoundsDollarsToTheNearestLitoshiHalvesUp) {
    // At 3 cents per LTC one cent is 33,333,333⅓ litoshis; at 8 cents it is exactly 12,500,000,
    // and at 7 cents two cents are 28,571,428.57, which rounds up.
    const LTCPrice threeCents{.usdCents = 3, .fetched = now};
    const LTCPrice sevenCents{.usdCents = 7, .fetched = now};
    expectParses({u"0.01", AmountUnit::usd, quint64{33'333'333}}, threeCents);
    expectParses({u"0.02", AmountUnit::usd, quint64{28'571'429}}, sevenCents);
}

// The conversion has to notice a result beyond 64 bits before narrowing it, since a wrapped value
// could land below the limit and be accepted. The second case shows that the same tiny price still
// works for a small amount: 100 cents × 100,000,000 / 1 is 10,000,000,000 litoshis.
TEST(ParseAmount, RefusesDollarsThatLeaveSixtyFourBits) {
    // A price of one cent per LTC turns a trillion dollars into 10^22 litoshis.
    const LTCPrice oneCent{.usdCents = 1, .fetched = now};
    expectParses({u"999999999999.99", AmountUnit::usd, tooMuch}, oneCent);
    expectParses({u"1", AmountUnit::usd, quint64{10'000'000'000}}, oneCent);
}

// The first group has one to three digits and each later one exactly three, so 1000,000 and 1,0000
// are refused. A grouped number may not start with zero: 0,500 would otherwise have the right
// shape and read as 500 when a decimal comma may have been meant. Commas after the point are
// refused as well. In litoshis the point is reported ahead of everything else, so 1,000.5 gets the
// fraction message.
TEST(ParseAmount, AcceptsCommasOnlyBetweenGroupsOfThreeWholeDigits) {
    const ParseCase cases[] = {
        {u"1,000.5", AmountUnit::ltc, quint64{100'050'000'000}},
        {u"10,000", AmountUnit::ltc, quint64{1'000'000'000'000}},
        {u"1,000,000", AmountUnit::ltc, quint64{100'000'000'000'000}},
        {u"84,000,000", AmountUnit::ltc, quint64{8'400'000'000'000'000}},
        {u"1,000 LTC", AmountUnit::ltc, quint64{100'000'000'000}},
        {u"0,5", AmountUnit::ltc, ltcMalformed},
        {u"0,025", AmountUnit::ltc, ltcMalformed},
        {u"0,500", AmountUnit::ltc, ltcMalformed},
        {u"1,5", AmountUnit::ltc, ltcMalformed},
        {u"1,00", AmountUnit::ltc, ltcMalformed},
        {u"1,0000", AmountUnit::ltc, ltcMalformed},
        {u"1000,000", AmountUnit::ltc, ltcMalformed},
        {u"1,,000", AmountUnit::ltc, ltcMalformed},
        {u",100", AmountUnit::ltc, ltcMalformed},
        {u"100,", AmountUnit::ltc, ltcMalformed},
        {u",", AmountUnit::ltc, ltcMalformed},
        {u"0.5,000", AmountUnit::ltc, ltcMalformed},
        {u"0.1234,5678", AmountUnit::ltc, ltcMalformed},
        {u"1,000.", AmountUnit::ltc, ltcMalformed},
        {u"10,000", AmountUnit::litoshis, quint64{10'000}},
        {u"1,000,000 lits", AmountUnit::litoshis, quint64{1'000'000}},
        {u"1,5", AmountUnit::litoshis, litoshisMalformed},
        {u"10,00 lits", AmountUnit::litoshis, litoshisMalformed},
        {u"0,100", AmountUnit::litoshis, litoshisMalformed},
        {u"1,000.5", AmountUnit::litoshis, litoshisFractional},
        {u"6,42", AmountUnit::usd, usdMalformed},
        {u"$0,50", AmountUnit::usd, usdMalformed},
        {u"6.4,2", AmountUnit::usd, usdMalformed},
        {u",$1000", AmountUnit::usd, usdMalformed},
        {u"$1,000", AmountUnit::usd, quint64{1'250'000'000}},
        {u"$10,000.01", AmountUnit::usd, quint64{12'500'012'500}},
    };
    for (const ParseCase& c : cases) expectParses(c);
}

// The price is checked before the text, so an empty or unreadable dollar amount also reports the
// missing price. Otherwise the user would be asked to correct a number that could not be sent
// anyway.
TEST(ParseAmount, NeedsAUsablePriceForDollarsBeforeAnythingElse) {
    const std::optional<LTCPrice> unusable[] = {
        std::nullopt,
        LTCPrice{.usdCents = 0, .fetched = now},
        LTCPrice{.usdCents = 8'000, .fetched = now.addSecs(-601)},
        LTCPrice{.usdCents = 8'000, .fetched = now.addSecs(60)},
        LTCPrice{.usdCents = 8'000, .fetched = QDateTime()},
    };
    for (const std::optional<LTCPrice>& price : unusable) {
        for (const char16_t* text : {u"6.42", u"", u"not a number"}) {
            expectParses({text, AmountUnit::usd, priceUnavailable}, price);
        }
    }
    // The accepted edges: exactly 600 seconds old, and one millisecond short of a minute ahead.
    expectParses({u"80", AmountUnit::usd, quint64{100'000'000}},
                 LTCPrice{.usdCents = 8'000, .fetched = now.addSecs(-600)});
    expectParses({u"80", AmountUnit::usd, quint64{100'000'000}},
                 LTCPrice{.usdCents = 8'000, .fetched = now.addMSecs(59'999)});
}

TEST(ParseAmount, ReadsLtcAndLitoshisWithoutAPrice) {
    expectParses({u"0.025", AmountUnit::ltc, quint64{2'500'000}}, std::nullopt);
    expectParses({u"10,000", AmountUnit::litoshis, quint64{10'000}}, std::nullopt);
}

// The two edges differ: an age of exactly 600,000 ms is still usable, while a fetch time exactly
// 60,000 ms ahead is not. The small allowance ahead tolerates clocks that disagree slightly. A
// zero price is unusable at any age, since dollars are divided by it.
TEST(PriceUsability, HoldsForTenMinutesAndUpToAMinuteAhead) {
    struct Case {
        quint64 usdCents;
        qint64 fetchedMsecsFromNow;
        bool usable;
    };
    const Case cases[] = {
        {8'000, 0, true},      {8'000, -600'000, true}, {8'000, -600'001, false},
        {8'000, 59'999, true}, {8'000, 60'000, false},  {1, 0, true},
        {0, 0, false},         {0, -1'000, false},
    };
    for (const Case& c : cases) {
        const LTCPrice price{.usdCents = c.usdCents,
                             .fetched = now.addMSecs(c.fetchedMsecsFromNow)};
        EXPECT_EQ(price.isUsable(now), c.usable)
            << c.usdCents << " cents at " << c.fetchedMsecsFromNow;
    }
    // An invalid current time makes even a good price unusable, because no age can be worked out
    // from it.
    EXPECT_FALSE(eightyDollars.isUsable(QDateTime()));
}

// The same instant written nine hours ahead of UTC. Comparing the displayed clock times would put
// the fetch nine hours in the future and refuse the price.
TEST(PriceUsability, ComparesTheMomentNotTheTimeZone) {
    const LTCPrice price{.usdCents = 8'000, .fetched = now.toOffsetFromUtc(9 * 3600)};
    EXPECT_TRUE(price.isUsable(now));
    EXPECT_EQ(price, eightyDollars);
}

TEST(AmountTexts, GroupNumbersInThrees) {
    const std::pair<quint64, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1'000, "1,000"},
        {1'234'567, "1,234,567"},
        {100'000, "100,000"},
        {std::numeric_limits<quint64>::max(), "18,446,744,073,709,551,615"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(groupedNumber(n), text) << n;
}

// Trailing zeros of the fraction are dropped, along with the point when nothing is left after it,
// and only the whole part is grouped. So 10 litoshis is 0.0000001 and 100,000,000 is 1. The
// largest 64-bit value must work too, although parseAmount would never accept it.
TEST(AmountTexts, WriteLtc) {
    const std::pair<quint64, const char*> cases[] = {
        {150'000'000, "1.5"},
        {100'000'000, "1"},
        {0, "0"},
        {1, "0.00000001"},
        {10, "0.0000001"},
        {123'456'789'012, "1,234.56789012"},
        {8'400'000'000'000'000, "84,000,000"},
        {std::numeric_limits<quint64>::max(), "184,467,440,737.09551615"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(ltcText(n), text) << n;
}

TEST(AmountTexts, LtcNeverEndsInAPointOrAZeroAfterIt) {
    // The step n * 7 + 13 spreads a few values over many lengths, some ending in zeros: 5,200 must
    // come out as 0.000052 and not 0.00005200.
    for (quint64 n = 0; n < 3'000'000'000; n = n * 7 + 13) {
        const QString text = ltcText(n);
        EXPECT_FALSE(text.endsWith(u'.')) << n;
        if (text.contains(u'.')) {
            EXPECT_FALSE(text.endsWith(u'0')) << n;
        }
    }
}

// At 8,000 cents, 6,249 litoshis are 0.49992 cents and round to nothing, while 6,250 are exactly
// half a cent and round up to one. A nonzero amount that rounds to nothing is written as "<
// $0.01", so that it can't be mistaken for zero, which keeps its own text even when the price is
// zero. The product of two 64-bit numbers needs up to 128 bits, so both the multiplication and the
// grouping of the result must work in the wider range.
TEST(AmountTexts, WriteDollarsRoundedHalfUpToTheCent) {
    struct Case {
        quint64 litoshis;
        quint64 usdCents;
        const char* text;
    };
    const Case cases[] = {
        {1, 8'000, "< $0.01"},
        {6'249, 8'000, "< $0.01"},
        {6'250, 8'000, "$0.01"},
        {0, 8'000, "$0.00"},
        {0, 0, "$0.00"},
        {100'000'000, 8'000, "$80.00"},
        {8'025'000, 8'000, "$6.42"},
        {125'000'000'000, 8'000, "$100,000.00"},
        {8'400'000'000'000'000, 999'999'999'999, "$839,999,999,999,160,000.00"},
        // Past 64 bits of cents the text still holds the exact figure.
        {std::numeric_limits<quint64>::max(), std::numeric_limits<quint64>::max(),
         "$34,028,236,692,093,846,342,648,111,928.43"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(usdText(c.litoshis, {.usdCents = c.usdCents, .fetched = now}), c.text)
            << c.litoshis << " at " << c.usdCents;
    }
}

// This text goes into an input field, so it has to be a plain number. That is why one litoshi
// becomes 0.00 here, where usdText writes "< $0.01", which parseAmount could not read.
TEST(AmountTexts, EditTextHasNoGroupingAndNoDollarSign) {
    EXPECT_EQ(editText(123'456'789'012, AmountUnit::ltc, std::nullopt, now), "1234.56789012");
    EXPECT_EQ(editText(8'400'000'000'000'000, AmountUnit::ltc, std::nullopt, now), "84000000");
    EXPECT_EQ(editText(123'456'789'012, AmountUnit::litoshis, std::nullopt, now), "123456789012");
    EXPECT_EQ(editText(8'025'000, AmountUnit::usd, eightyDollars, now), "6.42");
    EXPECT_EQ(editText(125'000'000'000, AmountUnit::usd, eightyDollars, now), "100000.00");
    EXPECT_EQ(editText(1, AmountUnit::usd, eightyDollars, now), "0.00");
    EXPECT_EQ(editText(6'250, AmountUnit::usd, eightyDollars, now), "0.01");
}

TEST(AmountTexts, EditTextInDollarsNeedsAUsablePrice) {
    EXPECT_EQ(editText(8'025'000, AmountUnit::usd, std::nullopt, now), std::nullopt);
    const LTCPrice stale{.usdCents = 8'000, .fetched = now.addSecs(-601)};
    EXPECT_EQ(editText(8'025'000, AmountUnit::usd, stale, now), std::nullopt);
    // The call below leaves out the time, so the price is stamped with the real clock instead of
    // the fixed one.
    const LTCPrice fresh{.usdCents = 8'000, .fetched = QDateTime::currentDateTimeUtc()};
    EXPECT_EQ(editText(8'025'000, AmountUnit::usd, fresh), "6.42");
}

TEST(AmountTexts, EditTextReadsBackAsTheSameAmount) {
    for (quint64 n : {quint64{0}, quint64{1}, quint64{2'500'000}, quint64{123'456'789'012},
                      quint64{8'400'000'000'000'000}}) {
        // Dollars are left out because they don't survive the trip: one litoshi at $80 is edited
        // as 0.00 and would read back as zero.
        for (AmountUnit unit : {AmountUnit::ltc, AmountUnit::litoshis}) {
            const std::optional<QString> text = editText(n, unit, std::nullopt, now);
            ASSERT_TRUE(text);
            EXPECT_EQ(parseAmount(*text, unit, std::nullopt, now), n) << text->toStdString();
        }
    }
}

// Whole part and fraction are judged separately, and a bad one counts as zero: 1.5x keeps the 1,
// x.5 keeps the half, and 1.2.3 loses everything after its first point. Decimals past the eighth
// are cut off, not rounded, so 0.99999999999 stays below one LTC. Values too large for 64 bits
// stop at the maximum instead of wrapping. The sign is kept even when the amount is zero, so "-"
// gives a negative zero, and code that writes the amount has to drop the minus.
TEST(DecimalLitoshis, ReadsBridgeTextsLeniently) {
    struct Case {
        const char16_t* text;
        quint64 litoshis;
        bool negative;
    };
    const Case cases[] = {
        {u"0.025", 2'500'000, false},
        {u"12", 1'200'000'000, false},
        {u"-0.5", 50'000'000, true},
        {u"-1.5", 150'000'000, true},
        {u"1.123456789", 112'345'678, false},
        {u"0.99999999999", 99'999'999, false},
        {u"+3", 300'000'000, false},
        {u"5.", 500'000'000, false},
        // A text without a whole part is a fraction, not that many LTC.
        {u".5", 50'000'000, false},
        {u"-.25", 25'000'000, true},
        {u"1.5x", 100'000'000, false},
        {u"x.5", 50'000'000, false},
        {u"1.2.3", 100'000'000, false},
        {u"letters", 0, false},
        {u"", 0, false},
        {u"-", 0, true},
        {u"--5", 0, true},
        {u" 5", 0, false},
        {u"184467440737.09551615", std::numeric_limits<quint64>::max(), false},
        {u"184467440737.09551616", std::numeric_limits<quint64>::max(), false},
        {u"99999999999999999999999", std::numeric_limits<quint64>::max(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LenientDecimalLtc::readSigned(QStringView(c.text)),
                  (SignedAmount{Litoshis(c.litoshis), c.negative}))
            << QString::fromUtf16(c.text).toStdString();
    }
}

// This reader returns only a number, with no place for a sign. In -0.5 the whole part "-0" counts
// as zero and the fraction still adds 50,000,000, while -5 has nothing but its whole part and
// gives 0. A leading plus is accepted.
TEST(DecimalLitoshis, WithoutASignALeadingMinusMakesTheWholePartZero) {
    const std::pair<const char16_t*, quint64> cases[] = {
        {u"0.5", 50'000'000},
        {u"12", 1'200'000'000},
        {u"0.123456789", 12'345'678},
        {u"1.5x", 100'000'000},
        {u"letters", 0},
        {u"-0.5", 50'000'000},
        {u"-5", 0},
        {u"+1", 100'000'000},
        {u"1", 100'000'000},
    };
    for (const auto& [text, litoshis] : cases) {
        EXPECT_EQ(litoshisFromDecimal(QStringView(text)), litoshis)
            << QString::fromUtf16(text).toStdString();
    }
}

// Runs each case under a different default locale, which is state shared by the whole process.
// saved_ is built with the fixture, before SetUp changes the default, so it holds the earlier
// locale and TearDown can put it back for later tests.
class FormatDecimalAmount : public testing::TestWithParam<const char*> {
  protected:
    void SetUp() override { QLocale::setDefault(QLocale(QString::fromUtf8(GetParam()))); }
    void TearDown() override { QLocale::setDefault(saved_); }

  private:
    QLocale saved_;
};

// Grouped with "," in every locale, so that a German "1.234" never meets the point of
// "1.234.5".
TEST_P(FormatDecimalAmount, GroupsWithCommasAndKeepsThePoint) {
    // The digits are formatted as text, not by way of litoshis, so 0.000000001 keeps its ninth
    // decimal here although the litoshi readers drop it. Trailing zeros go, a missing whole part
    // becomes 0, and unreadable text is written as 0.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"1234.50000000", u"1,234.5"},
        {u"-0.10", u"\u22120.1"},
        {u"5", u"5"},
        {u"2.000", u"2"},
        {u"1234567.891", u"1,234,567.891"},
        {u"0.000000001", u"0.000000001"},
        {u"-1000", u"\u22121,000"},
        {u".5", u"0.5"},
        {u"abc", u"0"},
        {u"", u"0"},
    };
    for (const auto& [text, formatted] : cases) {
        EXPECT_EQ(formatDecimalAmount(QStringView(text)), QStringView(formatted))
            << QString::fromUtf16(text).toStdString() << " in " << GetParam();
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, FormatDecimalAmount,
                         testing::Values("en_US", "de_DE", "fr_FR", "hi_IN"));

// Raw texts must survive a round trip and match exactly, including case. This is stricter than the
// suffixes in typed amounts, where "Ltc" and "litoshi" are accepted.
TEST(AmountUnit, ReadsOnlyItsExactRawTexts) {
    for (AmountUnit unit : allAmountUnits) EXPECT_EQ(amountUnitFromRawText(rawText(unit)), unit);
    EXPECT_EQ(rawText(AmountUnit::ltc), "ltc");
    EXPECT_EQ(rawText(AmountUnit::litoshis), "litoshis");
    EXPECT_EQ(rawText(AmountUnit::usd), "usd");
    for (const char16_t* text : {u"LTC", u"Usd", u"litoshi", u"", u"btc"}) {
        EXPECT_EQ(amountUnitFromRawText(text), std::nullopt)
            << QString::fromUtf16(text).toStdString();
    }
}

}  // namespace
}  // namespace kesto
