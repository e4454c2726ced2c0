/*
 * Checks how a decimal text from the bridge becomes the amount a user sees, and which unit follows
 * the current one. Texts pass through LenientDecimalLtc::readSigned into a SignedAmount, which an
 * AmountDisplay built by displayIn then writes. A fixed price and clock keep the dollar results
 * constant.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "services/amount_display.h"

namespace kesto {
namespace {

const QDateTime priceTime = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

// The clock returns the moment the price was fetched, so the price has age zero and only unit and
// usdReady vary between cases. At 8,000 cents per LTC, -0.5 LTC is written as −$40.00.
AmountDisplay displayIn(AmountUnit unit, bool usdReady) {
    return {.unit = unit,
            .price = LTCPrice{.usdCents = 8'000, .fetched = priceTime},
            .usdReady = usdReady,
            .clock = [] { return priceTime; }};
}

// A minus survives only when whole litoshis remain: -0.000000001 loses its ninth decimal, becomes
// zero and is written without a sign.
TEST(AmountDisplay, WritesABridgeDecimalWithItsSign) {
    const struct {
        const char* decimal;
        AmountUnit unit;
        const char* text;
    } cases[] = {
        {"1.5", AmountUnit::ltc, "1.5 LTC"},
        {"-1.5", AmountUnit::ltc, "\u22121.5 LTC"},
        {"-0", AmountUnit::ltc, "0 LTC"},
        {"-0.000000001", AmountUnit::ltc, "0 LTC"},
        {"abc", AmountUnit::ltc, "0 LTC"},
        {"-0.00000001", AmountUnit::litoshis, "\u22121 litoshi"},
        {"0.0001", AmountUnit::litoshis, "10,000 litoshis"},
        {"-0.5", AmountUnit::usd, "\u2212$40.00"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.decimal);
        const SignedAmount amount = LenientDecimalLtc::readSigned(QString::fromUtf8(entry.decimal));
        EXPECT_EQ(displayIn(entry.unit, true).formatSigned(amount), QString::fromUtf8(entry.text));
    }
}

TEST(AmountDisplay, TheNextUnitSkipsDollarsUntilTheyAreReady) {
    const struct {
        AmountUnit unit;
        bool usdReady;
        AmountUnit next;
    } cases[] = {
        {AmountUnit::ltc, false, AmountUnit::litoshis},
        {AmountUnit::litoshis, false, AmountUnit::ltc},
        {AmountUnit::usd, false, AmountUnit::litoshis},  // shown as LTC
        {AmountUnit::ltc, true, AmountUnit::litoshis},
        {AmountUnit::litoshis, true, AmountUnit::usd},
        {AmountUnit::usd, true, AmountUnit::ltc},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(rawText(entry.unit).toStdString() + (entry.usdReady ? " ready" : ""));
        EXPECT_EQ(displayIn(entry.unit, entry.usdReady).nextUnit(), entry.next);
    }
}

}  // namespace
}  // namespace kesto
