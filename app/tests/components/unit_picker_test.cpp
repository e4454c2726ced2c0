/*
 * Checks the row of buttons that chooses the unit amounts are shown in. The picker is made by a
 * feed that holds the display state, and the tests go both ways: a click or key on a segment must
 * change the feed's unit, and a change made in the feed must show in the segments. Dollars can be
 * chosen only while the feed says they are ready. The last test measures the drawn label's
 * contrast against its fill.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <algorithm>

#include "amount_display_feed.h"
#include "components/palette.h"
#include "components/unit_picker.h"
#include "components/unit_segment.h"
#include "support/appearance.h"

namespace kesto {
namespace {

class UnitPickerTest : public ::testing::Test {
  protected:
    // The enum's value is the index, so the segments must stand in the enum's order: LTC 0,
    // litoshis 1, USD 2.
    UnitSegment& segment(AmountUnit unit) const {
        return *picker->segments()[static_cast<std::size_t>(unit)];
    }
    // One flag for each segment in order, so a comparison also catches two units chosen at once,
    // or none.
    std::vector<bool> selected() const {
        std::vector<bool> states;
        for (UnitSegment* each : picker->segments()) states.push_back(each->isChecked());
        return states;
    }

    AppearanceTest appearance;
    test::AmountDisplayFeed feed;
    // Made from the feed, so it is declared after it and destroyed before it.
    std::unique_ptr<UnitPicker> picker = feed.make<UnitPicker>();
};

TEST_F(UnitPickerTest, ListsTheUnitsInOrderAsOneNamedGroup) {
    EXPECT_EQ(picker->accessibleName(), QStringLiteral("Show amounts in"));
    const QString names[] = {QStringLiteral("LTC"), QStringLiteral("litoshis"),
                             QStringLiteral("USD")};
    for (std::size_t index = 0; index < 3; ++index) {
        EXPECT_EQ(picker->segments()[index]->text(), names[index]);
        EXPECT_EQ(picker->segments()[index]->parentWidget(), picker.get());
    }
    EXPECT_EQ(segment(AmountUnit::ltc).toolTip(), QStringLiteral("Amounts in LTC"));
    EXPECT_EQ(segment(AmountUnit::litoshis).toolTip(), QStringLiteral("Amounts in litoshis"));
}

TEST_F(UnitPickerTest, AssistiveTechnologyHearsTheGroupAndTheChosenUnit) {
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(picker.get());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Show amounts in"));
    ASSERT_EQ(group->childCount(), 3);
    const QString names[] = {QStringLiteral("LTC"), QStringLiteral("litoshis"),
                             QStringLiteral("USD")};
    for (int index = 0; index < 3; ++index) {
        QAccessibleInterface* child = group->child(index);
        EXPECT_EQ(child->text(QAccessible::Name), names[index]);
        EXPECT_TRUE(child->state().checkable);
        // LTC, at index 0, is the choice before anything is clicked.
        EXPECT_EQ(child->state().checked, index == 0);
    }
    // No test step has made dollars ready, and the disabled state must reach assistive technology
    // too.
    EXPECT_TRUE(group->child(2)->state().disabled);
}

TEST_F(UnitPickerTest, AClickChoosesTheUnit) {
    EXPECT_EQ(selected(), (std::vector<bool>{true, false, false}));
    QTest::mouseClick(&segment(AmountUnit::litoshis), Qt::LeftButton);
    EXPECT_EQ(feed.display().unit, AmountUnit::litoshis);
    EXPECT_EQ(selected(), (std::vector<bool>{false, true, false}));

    // Clicking the chosen unit keeps it chosen.
    QTest::mouseClick(&segment(AmountUnit::litoshis), Qt::LeftButton);
    // A checkable button on its own would be unchecked by a second click, leaving no unit chosen.
    EXPECT_EQ(feed.display().unit, AmountUnit::litoshis);
    EXPECT_EQ(selected(), (std::vector<bool>{false, true, false}));

    // A change from elsewhere shows too.
    feed.setUnit(AmountUnit::ltc);
    EXPECT_EQ(selected(), (std::vector<bool>{true, false, false}));
}

TEST_F(UnitPickerTest, DollarsWaitForAUsablePrice) {
    UnitSegment& usd = segment(AmountUnit::usd);
    EXPECT_FALSE(usd.isEnabled());
    EXPECT_TRUE(segment(AmountUnit::ltc).isEnabled());
    EXPECT_TRUE(segment(AmountUnit::litoshis).isEnabled());
    EXPECT_EQ(usd.toolTip(), QStringLiteral("The LTC price isn't available right now."));
    // A disabled button ignores the click, so the unit stays LTC.
    QTest::mouseClick(&usd, Qt::LeftButton);
    EXPECT_EQ(feed.display().unit, AmountUnit::ltc);

    feed.setPrice(feed.priceAged(8000, 0));
    feed.setUsdReady(true);
    EXPECT_TRUE(usd.isEnabled());
    // While dollars can be chosen, the tooltip is the display's own note on the price instead of
    // the reason they are unavailable.
    EXPECT_EQ(usd.toolTip(), feed.display().usdNote());
    EXPECT_TRUE(usd.toolTip().startsWith(QStringLiteral("Amounts in US dollars, at ")));
    QTest::mouseClick(&usd, Qt::LeftButton);
    EXPECT_EQ(feed.display().unit, AmountUnit::usd);

    // The price goes stale: dollars stay the choice, shown selected but disabled.
    feed.setUsdReady(false);
    EXPECT_FALSE(usd.isEnabled());
    // The selection follows the chosen unit and not what is enabled, so losing the price doesn't
    // switch the user to another unit.
    EXPECT_EQ(selected(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(usd.toolTip(), QStringLiteral("The LTC price isn't available right now."));
    feed.setTestCoins(true);
    // Dollars are still not ready here, but test coins give a different reason, which takes
    // precedence over the missing price.
    EXPECT_EQ(usd.toolTip(), QStringLiteral("Test coins have no dollar value."));
}

TEST_F(UnitPickerTest, TheKeyboardReachesAndChoosesEachUnit) {
    // Without this the USD segment would be disabled, and Tab passes over disabled widgets.
    feed.setUsdReady(true);
    picker->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker.get()));
    segment(AmountUnit::ltc).setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), &segment(AmountUnit::litoshis));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(feed.display().unit, AmountUnit::litoshis);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), &segment(AmountUnit::usd));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(feed.display().unit, AmountUnit::usd);
}

// As a radio group: Left and Up choose the unit before, Right and Down the one after, round
// from the end, past dollars while they can't be chosen, and the focus follows the choice.
TEST_F(UnitPickerTest, ArrowKeysChooseTheNextUnitAsInARadioGroup) {
    picker->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker.get()));
    segment(AmountUnit::ltc).setFocus();

    // Each press starts from the unit the one before chose, beginning at LTC, so the rows can't be
    // reordered. Without dollars, Down from litoshis skips USD and comes round to LTC, and Left
    // from LTC comes round to litoshis. With dollars ready, Left from LTC lands on USD, and Down
    // from there returns to LTC.
    const struct {
        bool usdReady;
        Qt::Key key;
        AmountUnit chosen;
    } presses[] = {
        {false, Qt::Key_Right, AmountUnit::litoshis}, {false, Qt::Key_Down, AmountUnit::ltc},
        {false, Qt::Key_Left, AmountUnit::litoshis},  {false, Qt::Key_Up, AmountUnit::ltc},
        {true, Qt::Key_Left, AmountUnit::usd},        {true, Qt::Key_Down, AmountUnit::ltc},
        {true, Qt::Key_Up, AmountUnit::usd},          {true, Qt::Key_Up, AmountUnit::litoshis},
    };
    for (const auto& press : presses) {
        feed.setUsdReady(press.usdReady);
        // Kept before the key is pressed, because the failure message is built after the unit has
        // changed.
        const AmountUnit from = feed.display().unit;
        QTest::keyClick(QApplication::focusWidget(), press.key);
        EXPECT_EQ(feed.display().unit, press.chosen)
            << "key " << press.key << " from unit " << static_cast<int>(from);
        // The next press goes to the focused widget, so a focus left behind would send it to the
        // wrong segment.
        EXPECT_EQ(QApplication::focusWidget(), &segment(press.chosen));
        EXPECT_TRUE(segment(press.chosen).isChecked());
    }
}

// The pixel of `image` farthest from `fill`: the core of the label's glyphs.
QRgb farthestFrom(const QImage& image, QRgb fill) {
    // Starting from the fill means a distance of 0, so an image in one flat colour returns the
    // fill itself.
    QRgb found = fill;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Distance is measured in grey levels, whether lighter or darker: on a fill of grey
            // 40, a pixel of 230 (190 away) beats one of 60 (20 away). This works for light labels
            // on dark fills and the reverse.
            if (std::abs(qGray(pixel) - qGray(fill)) > std::abs(qGray(found) - qGray(fill))) {
                found = pixel;
            }
        }
    }
    // Drops the alpha byte, so that only the colour is handed on.
    return found & RGB_MASK;
}

TEST_F(UnitPickerTest, TheChosenUnitReadsOnItsFillInBothAppearances) {
    picker->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.get()));
    UnitSegment& ltc = segment(AmountUnit::ltc);
    // Inside the rounded corners, where only the fill and the label are drawn.
    const auto inner = [&] { return grabbed(ltc).copy(ltc.rect().adjusted(4, 0, -4, 0)); };

    // Light comes round again, so colours left over from dark would show on the way back.
    for (const Appearance appearance : {Appearance::light, Appearance::dark, Appearance::light}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        useAppearance(appearance);
        const QImage shown = inner();
        const QRgb fill = rgbOf(Palette::ink, appearance);
        // More fill pixels than one full row holds: this confirms that the fill is really drawn
        // before contrast is measured against it.
        EXPECT_GT(pixelsOf(shown, fill), shown.width());
        // Measured on what is drawn: the label's glyphs against the fill.
        const QRgb glyph = farthestFrom(shown, fill);
        // Antialiased edges blend into the fill, so the contrast is taken from the glyphs' core.
        EXPECT_GE(contrastRatio(glyph, fill), 4.5) << std::hex << glyph;
    }
}

}  // namespace
}  // namespace kesto
