/*
 * Checks the tile that shows one network's balance: its number and unit, its captions and colours,
 * and its layout beside another tile. Tiles are built from the feed's display and, when made
 * through the feed, follow later changes of unit and price. A click on the amount goes the other
 * way and changes the unit in the feed. Dollars need a price no more than 600 seconds old; without
 * one the tile shows LTC although USD stays the chosen unit.
 */
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

#include "amount_display_feed.h"
#include "components/balance_amount.h"
#include "components/balance_tile.h"
#include "components/litecoin_coin_view.h"
#include "components/palette.h"
#include "support/appearance.h"

namespace kesto {
namespace {

class BalanceTileTest : public ::testing::Test {
  protected:
    // The number and its unit word are compared as a pair, so a mismatch in either is reported
    // with both.
    struct Shown {
        QString number;
        QString unitWord;
        bool operator==(const Shown&) const = default;
    };
    // GoogleTest finds this operator through the type's namespace and uses it to print a failed
    // comparison.
    friend std::ostream& operator<<(std::ostream& out, const Shown& shown) {
        return out << shown.number.toStdString() << " | " << shown.unitWord.toStdString();
    }
    static Shown shown(const BalanceTile& tile) {
        return {tile.amountView()->number(), tile.amountView()->unitWord()};
    }
    enum class Price { none, fresh, stale };
    // A stale price is 601 seconds old, one past the limit, and still counts as ready in the feed.
    // Only the tile's own look at the price's age can then turn dollars into LTC.
    void usePrice(Price price) {
        feed.setPrice(price == Price::none
                          ? std::nullopt
                          : std::optional(feed.priceAged(8000, price == Price::fresh ? 0 : 601)));
        // The model's own check comes a loop later; the tile checks the price itself.
        feed.setUsdReady(price != Price::none);
    }

    AppearanceTest appearance;
    test::AmountDisplayFeed feed;
};

TEST_F(BalanceTileTest, ShowsTheAmountInTheUnitAmountsAreShownIn) {
    // An amount not yet known shows an ellipsis, but its unit already follows the price. At $80.00
    // per LTC, 0.5 LTC is $40.00; the sign is part of the number, so the unit word is empty. One
    // litoshi takes the singular, and trailing zeros are dropped.
    const struct {
        std::optional<QString> amount;
        AmountUnit unit;
        Price price;
        Shown expected;
    } cases[] = {
        {std::nullopt, AmountUnit::ltc, Price::none, {"…", "LTC"}},
        {std::nullopt, AmountUnit::litoshis, Price::none, {"…", "litoshis"}},
        {std::nullopt, AmountUnit::usd, Price::none, {"…", "LTC"}},
        {std::nullopt, AmountUnit::usd, Price::fresh, {"…", "USD"}},
        {"0.00000001", AmountUnit::litoshis, Price::none, {"1", "litoshi"}},
        {"12.5", AmountUnit::litoshis, Price::none, {"1,250,000,000", "litoshis"}},
        {"1234.50000000", AmountUnit::ltc, Price::none, {"1,234.5", "LTC"}},
        {"-0.5", AmountUnit::ltc, Price::none, {"0.5", "LTC"}},
        {"0", AmountUnit::ltc, Price::none, {"0", "LTC"}},
        {"abc", AmountUnit::ltc, Price::none, {"0", "LTC"}},
        {"0.5", AmountUnit::usd, Price::fresh, {"$40.00", ""}},
        {"0.5", AmountUnit::usd, Price::stale, {"0.5", "LTC"}},
        {"0.5", AmountUnit::usd, Price::none, {"0.5", "LTC"}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.amount.value_or("absent").toStdString() + " in " +
                     rawText(entry.unit).toStdString());
        usePrice(entry.price);
        feed.setUnit(entry.unit);
        // Only the size is taken, so "-0.5" loses its sign here, before the tile sees it, and
        // "abc" reads as zero. An absent amount stays absent and doesn't become zero.
        const std::optional<Litoshis> amount =
            entry.amount ? std::optional(LenientDecimalLtc::readSigned(*entry.amount).size)
                         : std::nullopt;
        BalanceTile tile(feed.display(), Network::kesto, amount);
        EXPECT_EQ(shown(tile), entry.expected);
        // Dollars have no unit word, so the name must not end in a stray space.
        EXPECT_EQ(
            tile.amountView()->accessibleName(),
            "KESTO balance: " + (entry.expected.unitWord.isEmpty()
                                     ? entry.expected.number
                                     : entry.expected.number + u' ' + entry.expected.unitWord));
    }
}

// One tile lives through every change. Each check follows a single kind of news: a new amount, the
// choice of USD with a stale price, then a fresh price with the unit left as it was.
TEST_F(BalanceTileTest, FollowsTheUnitThePriceAndTheAmount) {
    const auto tile = feed.make<BalanceTile>(Network::litecoin, std::nullopt);
    EXPECT_EQ(shown(*tile), (Shown{"…", "LTC"}));
    tile->setAmount(Litoshis(50'000'000));
    EXPECT_EQ(shown(*tile), (Shown{"0.5", "LTC"}));

    usePrice(Price::stale);
    feed.setUnit(AmountUnit::usd);
    EXPECT_EQ(shown(*tile), (Shown{"0.5", "LTC"}));
    usePrice(Price::fresh);
    EXPECT_EQ(shown(*tile), (Shown{"$40.00", ""}));
}

TEST_F(BalanceTileTest, AStalePriceFallsBackToLtcWhenTheTileIsDrawn) {
    usePrice(Price::fresh);
    feed.setUnit(AmountUnit::usd);
    const auto tile = feed.make<BalanceTile>(Network::kesto, Litoshis(50'000'000));
    EXPECT_EQ(shown(*tile), (Shown{"$40.00", ""}));

    // The price ages past 600 s while no new display says so.
    feed.clock.advance(std::chrono::seconds(601));
    tile->resize(300, 120);
    // Grabbing paints the tile, and painting is when it checks the price's age and falls back to
    // LTC.
    tile->grab();
    EXPECT_EQ(shown(*tile), (Shown{"0.5", "LTC"}));
}

// The units go round from LTC to litoshis to USD and back to LTC. Without a price USD is left out,
// so the second click already returns to LTC.
TEST_F(BalanceTileTest, AClickOnTheAmountMovesToTheNextUnit) {
    const auto tile = feed.make<BalanceTile>(Network::kesto, Litoshis(100'000'000));
    const auto click = [&] {
        QTest::mouseClick(tile->amountView(), Qt::LeftButton);
        return feed.display().unit;
    };
    EXPECT_EQ(click(), AmountUnit::litoshis);
    EXPECT_EQ(click(), AmountUnit::ltc);

    // The two clicks above ended on LTC, so the full round starts from there.
    usePrice(Price::fresh);
    EXPECT_EQ(click(), AmountUnit::litoshis);
    EXPECT_EQ(click(), AmountUnit::usd);
    EXPECT_EQ(shown(*tile), (Shown{"$80.00", ""}));
    EXPECT_EQ(click(), AmountUnit::ltc);

    // The amount works as a button does: the Tab key reaches it and the space key has the effect
    // of a click.
    QTest::keyClick(tile->amountView(), Qt::Key_Space);
    EXPECT_EQ(feed.display().unit, AmountUnit::litoshis);
    EXPECT_TRUE(tile->amountView()->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(tile->amountView()->toolTip(),
              QStringLiteral("Click to show amounts in LTC, litoshis or USD"));
    EXPECT_EQ(tile->amountView()->accessibleDescription(),
              QStringLiteral("Changes the unit amounts are shown in"));
}

TEST_F(BalanceTileTest, EachNetworkHasItsHeaderCaptionAndPicture) {
    BalanceTile litecoin(feed.display(), Network::litecoin, std::nullopt);
    BalanceTile kesto(feed.display(), Network::kesto, std::nullopt);
    EXPECT_EQ(litecoin.header()->text(), QStringLiteral("On Litecoin"));
    EXPECT_EQ(kesto.header()->text(), QStringLiteral("On KESTO"));
    EXPECT_EQ(litecoin.caption()->text(), QStringLiteral("A block about every 2.5 minutes"));
    EXPECT_EQ(kesto.caption()->text(), QStringLiteral("Final in seconds"));
    // The coin picture belongs to the Litecoin tile alone.
    EXPECT_NE(litecoin.findChild<LitecoinCoinView*>(), nullptr);
    EXPECT_EQ(kesto.findChild<LitecoinCoinView*>(), nullptr);
    EXPECT_EQ(litecoin.header()->palette().color(QPalette::WindowText).rgb() & RGB_MASK,
              rgbOf(Palette::litecoinText, Appearance::light));
    EXPECT_EQ(kesto.header()->palette().color(QPalette::WindowText).rgb() & RGB_MASK,
              rgbOf(Palette::kestoText, Appearance::light));

    const QString note = QStringLiteral("Starting to watch your Litecoin address…");
    // A note takes the place of the network's standing caption, and removing the note brings that
    // caption back.
    BalanceTile noted(feed.display(), Network::litecoin, std::nullopt, note);
    EXPECT_EQ(noted.caption()->text(), note);
    noted.setNote(std::nullopt);
    EXPECT_EQ(noted.caption()->text(), QStringLiteral("A block about every 2.5 minutes"));
}

TEST_F(BalanceTileTest, TheTilesColoursFollowTheAppearance) {
    for (const Network network : {Network::litecoin, Network::kesto}) {
        SCOPED_TRACE(rawText(network).toStdString());
        const DynamicColor background =
            network == Network::litecoin ? Palette::litecoinBackground : Palette::kestoBackground;
        const DynamicColor accent =
            network == Network::litecoin ? Palette::litecoinAccent : Palette::kestoAccent;
        BalanceTile tile(feed.display(), network, Litoshis(150'000'000));
        tile.resize(320, 120);
        tile.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tile));
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            useAppearance(appearance);
            const QImage shown = grabbed(tile);
            const int middle = shown.height() / 2;
            // Two pixels at half height tell the parts apart: one 2 pixels from the left edge, in
            // the accent stripe, and one near the right edge, in the plain background.
            EXPECT_EQ(shown.pixel(2, middle) & RGB_MASK, rgbOf(accent, appearance));
            EXPECT_EQ(shown.pixel(shown.width() - 4, middle) & RGB_MASK,
                      rgbOf(background, appearance));
        }
        // Back to light, so that the next network's tile is also made in the light appearance.
        useAppearance(Appearance::light);
    }
}

// Two tiles side by side as the wallet shows them, one with a caption long enough to wrap.
TEST_F(BalanceTileTest, TilesSideBySideKeepTheirRowsLevelWhateverTheirCaptions) {
    QWidget screen;
    auto* column = new QVBoxLayout(&screen);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* litecoin = new BalanceTile(feed.display(), Network::litecoin, Litoshis(184'000'000));
    auto* kesto = new BalanceTile(feed.display(), Network::kesto, Litoshis(340'000'000));
    row->addWidget(litecoin, 1);
    row->addWidget(kesto, 1);
    column->addLayout(row);
    column->addStretch(1);
    // The two tiles share this width equally, which leaves each too narrow for the long note on
    // one line.
    screen.resize(560, 400);
    screen.show();
    for (const bool wrapsOnKesto : {true, false}) {
        const QString longNote =
            QStringLiteral("\u22120.1 LTC leaving; 0.05 LTC change comes back when it confirms");
        // The long note changes sides between the rounds, so that each tile is once the taller one
        // and the other has to follow it.
        kesto->setNote(wrapsOnKesto ? std::optional(longNote) : std::nullopt);
        litecoin->setNote(wrapsOnKesto ? std::nullopt : std::optional(longNote));
        // Each layout asks its parent's anew as it settles.
        for (int pass = 0; pass < 4; ++pass) QCoreApplication::processEvents();
        SCOPED_TRACE(wrapsOnKesto ? "KESTO's wraps" : "Litecoin's wraps");
        const BalanceTile* taller = wrapsOnKesto ? kesto : litecoin;
        // More than one and a half lines high means the caption really wrapped. Without that the
        // checks below would pass without proving anything.
        ASSERT_GT(taller->caption()->height(), taller->caption()->fontMetrics().height() * 3 / 2);
        EXPECT_EQ(litecoin->height(), kesto->height());
        // Headers are compared by their middles, so they count as level even if one is taller than
        // the other. These positions are relative to each tile, which is why the tiles' heights
        // have to match as well.
        EXPECT_EQ(litecoin->header()->geometry().center().y(),
                  kesto->header()->geometry().center().y());
        EXPECT_EQ(litecoin->amountView()->y(), kesto->amountView()->y());
        EXPECT_EQ(litecoin->caption()->y(), kesto->caption()->y());
    }
}

TEST_F(BalanceTileTest, ABalanceTooWideForItsTileIsDrawnSmallerNeverCut) {
    feed.setUnit(AmountUnit::litoshis);
    // The whole supply makes the longest number: 84,000,000 LTC at 100,000,000 litoshis each is
    // 8,400,000,000,000,000.
    BalanceTile tile(feed.display(), Network::kesto, Litoshis::supply());
    const BalanceAmount& amount = *tile.amountView();
    EXPECT_EQ(amount.number(), "8,400,000,000,000,000");
    // With 40 pixels more than it asks for, the tile draws the number at its full size of 30.
    tile.resize(tile.sizeHint().width() + 40, tile.sizeHint().height());
    tile.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(amount.fittedSize(), 30);

    // heightForWidth() is -1 for a widget whose height doesn't depend on its width; 140 is used
    // then.
    tile.resize(260, tile.heightForWidth(260) > 0 ? tile.heightForWidth(260) : 140);
    QCoreApplication::processEvents();
    EXPECT_LT(amount.fittedSize(), 30);
    EXPECT_LE(amount.geometry().right(), tile.contentsRect().right());
    // If the amount asked for more width than it was given, the layout would have to cut it or
    // push it past the tile's edge.
    EXPECT_LE(amount.minimumSizeHint().width(), amount.width());
    // The whole number and its unit are still what the tile shows and reads out.
    EXPECT_EQ(amount.accessibleName(), "KESTO balance: 8,400,000,000,000,000 litoshis");
}

}  // namespace
}  // namespace kesto
