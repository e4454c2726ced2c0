/*
 * Checks how the model's amount display formats, parses and explains amounts as the unit, the
 * price, usdReady and the bridge's network change. Each test starts a model through showIn, writes
 * its state through ModelAccess and asks amountDisplay() afresh. Ages of prices are measured on
 * the fixture's clock, which the tests move by hand. The last test follows the display through
 * followAmountDisplay instead and counts what is handed over.
 */
#include <QObject>

#include <vector>

#include "model/amount_display_updates.h"
#include "support/model_test.h"

namespace kesto::test {
namespace {

using namespace std::chrono_literals;

// Only the network is filled in, which is what decides between test coins and coins with a dollar
// value.
BridgeInfo infoOn(const QString& litecoinNetwork) {
    BridgeInfo info;
    info.litecoinNetwork = litecoinNetwork;
    return info;
}

class ModelAmounts : public ModelTest {
  protected:
    AppModel& showIn(AmountUnit unit) {
        AppModel::Options options = quiet();
        // The port and path are there to be dropped: the note on the dollar unit names just the
        // host, explorer.example.
        options.explorer = QUrl(QStringLiteral("https://explorer.example:8443/base"));
        AppModel& m = startModel(std::move(options));
        m.setUnit(unit);
        return m;
    }
};

// One litoshi is singular, zero is plural. With no price set, formatWithUSD gives the same text as
// format.
TEST_F(ModelAmounts, FormatsInLtcAndLitoshis) {
    AppModel& m = showIn(AmountUnit::litoshis);
    EXPECT_EQ(m.amountDisplay().format(1), "1 litoshi");
    EXPECT_EQ(m.amountDisplay().format(0), "0 litoshis");
    EXPECT_EQ(m.amountDisplay().format(10'000), "10,000 litoshis");
    EXPECT_EQ(m.amountDisplay().formatWithUSD(10'000), "10,000 litoshis");
    m.setUnit(AmountUnit::ltc);
    EXPECT_EQ(m.amountDisplay().format(150'000'000), "1.5 LTC");
    EXPECT_EQ(m.amountDisplay().formatWithUSD(150'000'000), "1.5 LTC");
}

TEST_F(ModelAmounts, ShowsDollarsOnlyAtAUsablePrice) {
    AppModel& m = showIn(AmountUnit::usd);
    ModelAccess(m).setUsdReady(true);
    // A price counts up to 600 s after it was fetched and up to 59 s before, as when clocks differ
    // slightly; 601 s and -60 s are the first values outside. At 8,000 cents per LTC, 1.5 LTC is
    // $120.00. A price of zero is unusable however fresh.
    const struct {
        quint64 cents;
        std::chrono::seconds fetchedAgo;
        const char* text;
    } cases[] = {
        {8'000, 600s, "$120.00"}, {8'000, -59s, "$120.00"}, {8'000, 601s, "1.5 LTC"},
        {8'000, -60s, "1.5 LTC"}, {0, 0s, "1.5 LTC"},
    };
    for (const auto& price : cases) {
        // A negative fetchedAgo puts the fetch in the future: -59 s becomes addSecs(59).
        ModelAccess(m).setPrice(
            LTCPrice{price.cents, clock.now().addSecs(-price.fetchedAgo.count())});
        EXPECT_EQ(m.amountDisplay().format(150'000'000), price.text)
            << price.cents << " cents fetched " << price.fetchedAgo.count() << " s ago";
        // Beside the LTC amount the held price shows whatever its age.
        EXPECT_EQ(m.amountDisplay().formatWithUSD(150'000'000),
                  price.cents == 0 ? "1.5 LTC (≈ < $0.01)" : "1.5 LTC (≈ $120.00)");
    }
    // With no price held at all the dollar part goes away, unlike the price of zero above, which
    // still shows one.
    ModelAccess(m).setPrice(std::nullopt);
    EXPECT_EQ(m.amountDisplay().formatWithUSD(150'000'000), "1.5 LTC");
}

TEST_F(ModelAmounts, DollarsWithoutAUsablePriceShowLtcButStillParseAsDollars) {
    AppModel& m = showIn(AmountUnit::usd);
    // The chosen unit stays usd; only the unit used for showing falls back to LTC.
    EXPECT_EQ(m.amountDisplay().effectiveUnit(), AmountUnit::ltc);
    EXPECT_EQ(m.amountDisplay().format(150'000'000), "1.5 LTC");
    EXPECT_EQ(m.amountDisplay().formatWithUSD(150'000'000), "1.5 LTC");
    try {
        // The text is read in the chosen unit, not the shown one. Taking "6.42" as LTC here would
        // turn a few dollars into 6.42 coins, so it has to throw.
        m.amountDisplay().parseAmount(QStringLiteral("6.42"));
        ADD_FAILURE() << "parsed dollars without a price";
    } catch (const UnitError& error) {
        EXPECT_EQ(error.message(),
                  "The LTC price isn't available right now, so nothing can be sent in USD. "
                  "Switch to LTC or litoshis.");
    }
    // The typed unit and the clock are the model's own: a price 600 s old still counts.
    ModelAccess(m).setPrice(LTCPrice{8'000, clock.now().addSecs(-600)});
    // $6.42 at $80.00 per LTC is 0.08025 LTC, or 8,025,000 litoshis. One second later the price is
    // 601 s old and the same text is refused.
    EXPECT_EQ(m.amountDisplay().parseAmount(QStringLiteral("$6.42")), 8'025'000u);
    clock.advance(1s);
    EXPECT_THROW(m.amountDisplay().parseAmount(QStringLiteral("$6.42")), UnitError);
}

TEST_F(ModelAmounts, ParsesInTheChosenUnit) {
    AppModel& m = showIn(AmountUnit::litoshis);
    EXPECT_EQ(m.amountDisplay().parseAmount(QStringLiteral("10,000")), 10'000u);
    m.setUnit(AmountUnit::ltc);
    EXPECT_EQ(m.amountDisplay().parseAmount(QStringLiteral("0.025")), 2'500'000u);
    // Nine decimals would be 12,345,678.9 litoshis. A fraction of a litoshi is refused, not
    // rounded.
    EXPECT_THROW(m.amountDisplay().parseAmount(QStringLiteral("0.123456789")), UnitError);
}

TEST_F(ModelAmounts, ExplainsTheDollarUnit) {
    AppModel& m = showIn(AmountUnit::ltc);
    EXPECT_EQ(m.amountDisplay().usdNote(), "The LTC price isn't available right now.");
    // The network outweighs the missing price: regtest gets the sentence on test coins, while
    // mainnet gets the same one as no info at all.
    ModelAccess(m).setInfo(infoOn(QStringLiteral("regtest")));
    EXPECT_EQ(m.amountDisplay().usdNote(), "Test coins have no dollar value.");
    ModelAccess(m).setInfo(infoOn(QStringLiteral("mainnet")));
    EXPECT_EQ(m.amountDisplay().usdNote(), "The LTC price isn't available right now.");
    // The note turns on usdReady; this test sets no price.
    ModelAccess(m).setUsdReady(true);
    EXPECT_EQ(m.amountDisplay().usdNote(), "Amounts in US dollars, at explorer.example's price.");
}

TEST_F(ModelAmounts, CyclesThroughTheUnitsThatCanShow) {
    AppModel& m = showIn(AmountUnit::ltc);
    // Takes one step, checks that the new unit was also written to the settings, and returns what
    // the model then holds.
    const auto cycle = [&] {
        m.setUnit(m.amountDisplay().nextUnit());
        EXPECT_EQ(stored(QStringLiteral("amountUnit")).toString(), rawText(m.unit()));
        return m.unit();
    };
    EXPECT_EQ(cycle(), AmountUnit::litoshis);
    EXPECT_EQ(cycle(), AmountUnit::ltc);

    // With usdReady on, dollars join the round between litoshis and LTC.
    ModelAccess(m).setUsdReady(true);
    EXPECT_EQ(cycle(), AmountUnit::litoshis);
    EXPECT_EQ(cycle(), AmountUnit::usd);
    EXPECT_EQ(cycle(), AmountUnit::ltc);

    // Chosen dollars without a usable price show as LTC, so the next unit is litoshis.
    m.setUnit(AmountUnit::usd);
    ModelAccess(m).setUsdReady(false);
    EXPECT_EQ(cycle(), AmountUnit::litoshis);
}

TEST_F(ModelAmounts, HandsANewDisplayOnEachChangeWhileTheReceiverLives) {
    AppModel& m = showIn(AmountUnit::ltc);
    std::vector<kesto::AmountDisplay> handed;
    // Held by pointer so that the test can destroy it while the model lives on.
    auto receiver = std::make_unique<QObject>();
    followAmountDisplay(m, *receiver,
                        [&](const kesto::AmountDisplay& display) { handed.push_back(display); });
    // Following hands over nothing for the present state, so a caller that needs the first display
    // must ask the model for it.
    EXPECT_TRUE(handed.empty());

    m.setUnit(AmountUnit::litoshis);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed.back().unit, AmountUnit::litoshis);
    m.setUnit(AmountUnit::litoshis);
    EXPECT_EQ(handed.size(), 1u);

    const LTCPrice price{8'000, clock.now()};
    ModelAccess(m).setPrice(price);
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed.back().price, price);
    EXPECT_FALSE(handed.back().usdReady);

    ModelAccess(m).setUsdReady(true);
    ASSERT_EQ(handed.size(), 3u);
    EXPECT_TRUE(handed.back().usdReady);
    EXPECT_EQ(handed.back().usdNote(), "Amounts in US dollars, at explorer.example's price.");

    // Two writes, two displays: the count goes from 3 to 5.
    ModelAccess(m).setUsdReady(false);
    ModelAccess(m).setInfo(infoOn(QStringLiteral("regtest")));
    ASSERT_EQ(handed.size(), 5u);
    EXPECT_TRUE(handed.back().testCoins);
    EXPECT_EQ(handed.back().usdNote(), "Test coins have no dollar value.");

    // The display reads the model's clock when it is asked, not when it was handed over.
    clock.advance(601s);
    // The price was fetched at the clock's earlier time, so it is now 601 s old, one second too
    // many.
    EXPECT_EQ(handed.back().now(), clock.now());
    EXPECT_FALSE(handed.back().priceUsable());

    // The receiver's end must end the following too; otherwise this unit change would hand over a
    // sixth display.
    receiver.reset();
    m.setUnit(AmountUnit::ltc);
    EXPECT_EQ(handed.size(), 5u);
}

}  // namespace
}  // namespace kesto::test
