/*
 * Types amounts into a money field key by key and checks its caption, label, prompt and text. The
 * field is made from a feed that holds the chosen unit and the LTC price, so a test changes the
 * feed and then reads the field, with no wiring between the two. A caption says what the typed
 * amount would send or why it can't be sent, and the two kinds differ in colour. Typed text stays
 * as it is until the unit changes, when it is converted, or emptied if it can't be.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "amount_display_feed.h"
#include "components/amount_field.h"
#include "components/balance_amount.h"
#include "components/balance_tile.h"
#include "components/field.h"
#include "components/palette.h"
#include "support/appearance.h"

namespace kesto {
namespace {

class AmountFieldTest : public ::testing::Test {
  protected:
    // Key clicks insert into what the line edit already holds, so it is cleared first. An empty
    // `text` therefore leaves the field empty.
    void type(const QString& text) {
        amount->field()->lineEdit()->clear();
        QTest::keyClicks(amount->field()->lineEdit(), text);
    }
    // The field is never shown on screen, so isVisible() would be false throughout; isVisibleTo()
    // asks whether the caption would show along with its parent. A hidden caption reads as an
    // empty string.
    QString caption() const {
        return amount->caption()->isVisibleTo(amount.get()) ? amount->caption()->text() : QString();
    }
    // The mask drops the alpha bits, so that only red, green and blue are compared.
    QRgb captionColour() const {
        return amount->caption()->palette().color(QPalette::WindowText).rgb() & RGB_MASK;
    }
    void withPrice() {
        feed.setPrice(feed.priceAged(8000, 0));  // $80.00 per LTC
        feed.setUsdReady(true);
    }

    // Members are destroyed in reverse order, so the field goes before the feed it was made from.
    AppearanceTest appearance;
    test::AmountDisplayFeed feed;
    std::unique_ptr<AmountField> amount = feed.make<AmountField>();
};

TEST_F(AmountFieldTest, TheCaptionSaysWhatATypedAmountSends) {
    const QRgb secondary = rgbOf(Palette::secondaryInk, Appearance::light);
    const QRgb danger = rgbOf(Palette::danger, Appearance::light);
    const QString dollarsUnavailable = QStringLiteral(
        "The LTC price isn't available right now, so nothing can be sent in USD. Switch to LTC "
        "or litoshis.");
    // In the dollar row, 6.42 at $80.00 per LTC is 6.42 / 80 = 0.08025 LTC, or 8,025,000 litoshis.
    // Blank text has no caption in LTC, but in USD without a price the warning shows before
    // anything is typed.
    const struct {
        AmountUnit unit;
        bool price;
        QString typed;
        QString caption;
        QRgb colour;
    } cases[] = {
        {AmountUnit::ltc, false, "0.0001", "Sends 0.0001 LTC (10,000 litoshis)", secondary},
        {AmountUnit::ltc, false, "\u00A0 1,234.5 ", "Sends 1,234.5 LTC (123,450,000,000 litoshis)",
         secondary},
        {AmountUnit::litoshis, false, "1", "Sends 0.00000001 LTC (1 litoshi)", secondary},
        {AmountUnit::litoshis, false, "10,000", "Sends 0.0001 LTC (10,000 litoshis)", secondary},
        {AmountUnit::usd, true, "6.42", "Sends 0.08025 LTC (8,025,000 litoshis)", secondary},
        {AmountUnit::ltc, false, "0.123456789", "LTC has at most 8 decimal places.", danger},
        {AmountUnit::litoshis, false, "1.5",
         "Litoshis are whole numbers. Enter an amount like 10,000.", danger},
        {AmountUnit::ltc, false, "abc", "Enter an amount like 0.025.", danger},
        {AmountUnit::usd, false, "6.42", dollarsUnavailable, danger},
        {AmountUnit::ltc, false, "   ", "", secondary},
        {AmountUnit::ltc, false, "", "", secondary},
        {AmountUnit::usd, false, "  ",
         "The LTC price isn't available right now. Switch to LTC or litoshis to send.", danger},
    };
    // The feed and the field outlive each row, so every row sets the price, the unit and the text
    // afresh.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.typed.toStdString());
        if (entry.price) {
            withPrice();
        } else {
            feed.setPrice(std::nullopt);
            feed.setUsdReady(false);
        }
        feed.setUnit(entry.unit);
        type(entry.typed);
        // The text is compared exactly, spaces and no-break space included: reading an amount must
        // not tidy what the user typed.
        EXPECT_EQ(amount->text(), entry.typed);
        EXPECT_EQ(caption(), entry.caption);
        // An empty caption has no colour worth checking, so the colour in those rows goes unused.
        if (!entry.caption.isEmpty()) {
            EXPECT_EQ(captionColour(), entry.colour);
        }
    }
}

// Nothing is typed again after the first "80"; the price alone moves the caption. With no price it
// warns, at $80.00 it reads 80 / 80 = 1 LTC, and once the price is 601 seconds old it warns again.
TEST_F(AmountFieldTest, TheCaptionFollowsThePrice) {
    feed.setUnit(AmountUnit::usd);
    type(QStringLiteral("80"));
    EXPECT_EQ(captionColour(), rgbOf(Palette::danger, Appearance::light));
    withPrice();
    EXPECT_EQ(caption(), QStringLiteral("Sends 1 LTC (100,000,000 litoshis)"));
    feed.setPrice(feed.priceAged(8000, 601));
    EXPECT_EQ(captionColour(), rgbOf(Palette::danger, Appearance::light));
}

TEST_F(AmountFieldTest, TheLabelAndPromptFollowTheChosenUnit) {
    const struct {
        AmountUnit unit;
        QString label;
        QString prompt;
    } cases[] = {
        {AmountUnit::litoshis, "Amount (litoshis)", "10,000"},
        {AmountUnit::usd, "Amount (USD)", "6.42"},  // chosen, though no price is held
        {AmountUnit::ltc, "Amount (LTC)", "0.0001"},
    };
    for (const auto& entry : cases) {
        feed.setUnit(entry.unit);
        EXPECT_EQ(amount->field()->label(), entry.label);
        EXPECT_EQ(amount->field()->lineEdit()->placeholderText(), entry.prompt);
        // The line edit carries the label as its accessible name too, so a screen reader announces
        // the unit in use.
        EXPECT_EQ(amount->field()->lineEdit()->accessibleName(), entry.label);
    }
    EXPECT_LE(amount->field()->maximumWidth(), 220);
    EXPECT_TRUE(QFontInfo(amount->field()->lineEdit()->font()).fixedPitch());
}

// The steps form one chain, and their order matters: each starts in the unit the step before it
// chose. An empty `typed` keeps the text that step left, so "0.5" becomes 50000000 litoshis and
// then 0.5 again. Rewritten amounts carry no thousands separators. Text that is no amount in the
// old unit, such as "abc" or nine decimal places of LTC, becomes empty.
TEST_F(AmountFieldTest, AChangeOfUnitRewritesTheTypedAmount) {
    withPrice();
    const struct {
        QString typed;
        AmountUnit to;
        QString rewritten;
    } steps[] = {
        {"0.5", AmountUnit::litoshis, "50000000"},
        {"", AmountUnit::ltc, "0.5"},
        {"1,234.5", AmountUnit::litoshis, "123450000000"},
        {"", AmountUnit::ltc, "1234.5"},
        {"0.5", AmountUnit::usd, "40.00"},
        {"", AmountUnit::litoshis, "50000000"},
        {"", AmountUnit::usd, "40.00"},
        {"12.34", AmountUnit::ltc, "0.15425"},
        {"abc", AmountUnit::litoshis, ""},
        {"", AmountUnit::ltc, ""},
        {"0.123456789", AmountUnit::litoshis, ""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.typed.toStdString() + " to " + rawText(step.to).toStdString());
        if (!step.typed.isEmpty()) type(step.typed);
        feed.setUnit(step.to);
        EXPECT_EQ(amount->text(), step.rewritten);
    }
}

// Left alone, "0.5" would turn from half a coin into fifty cents, so the text is emptied when a
// price 601 seconds old can't convert it. The label still moves to USD, because the unit was
// chosen.
TEST_F(AmountFieldTest, DollarsWithoutAUsablePriceDropTheAmount) {
    type(QStringLiteral("0.5"));
    feed.setPrice(feed.priceAged(8000, 601));
    feed.setUnit(AmountUnit::usd);
    EXPECT_EQ(amount->text(), QString());
    EXPECT_EQ(amount->field()->label(), QStringLiteral("Amount (USD)"));
}

TEST_F(AmountFieldTest, TheTypedTextStaysAsItIsUntilTheUnitChanges) {
    feed.setUnit(AmountUnit::litoshis);
    // This field is made after the unit was chosen, so it starts in litoshis without seeing a
    // change.
    const std::unique_ptr<AmountField> later = feed.make<AmountField>();
    QTest::keyClicks(later->field()->lineEdit(), QStringLiteral("10,000"));
    EXPECT_EQ(later->text(), QStringLiteral("10,000"));
    // Setting the same unit again is no change; a rewrite would have dropped the comma.
    feed.setUnit(AmountUnit::litoshis);
    EXPECT_EQ(later->text(), QStringLiteral("10,000"));
}

TEST_F(AmountFieldTest, AClickOnABalanceTileRewritesTheAmountToo) {
    // The tile and the field know nothing of each other. The click changes the unit in the feed
    // they share, and the field follows it: 0.25 LTC is 25,000,000 litoshis.
    const std::unique_ptr<BalanceTile> tile =
        feed.make<BalanceTile>(Network::kesto, Litoshis(100'000'000));
    type(QStringLiteral("0.25"));
    QTest::mouseClick(tile->amountView(), Qt::LeftButton);
    EXPECT_EQ(feed.display().unit, AmountUnit::litoshis);
    EXPECT_EQ(amount->text(), QStringLiteral("25000000"));
}

}  // namespace
}  // namespace kesto
