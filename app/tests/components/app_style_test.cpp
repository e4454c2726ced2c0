#include <gtest/gtest.h>

#include <QIcon>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "components/network_choice.h"
#include "components/palette.h"
#include "components/prominent_button.h"
#include "support/appearance.h"
#include "support/desktop_font.h"

// How the application's style draws the controls it changes, in both appearances: a symbolic
// glyph in its button's disabled text colour, the chosen segment of a choice filled with ink,
// a disabled prominent button in the desktop's disabled text, and a toolbar's chevron from the
// icon theme.
namespace kesto {
namespace {

class AppStyleTest : public ::testing::Test {
  protected:
    AppearanceTest appearance;
};

// How many pixels of `image` inside `area` are exactly `colour`.
int pixelsIn(const QImage& image, const QRect& area, QRgb colour) {
    return pixelsOf(image.copy(area), colour);
}

Appearance each[] = {Appearance::light, Appearance::dark};

const char* nameOf(Appearance shown) {
    return shown == Appearance::dark ? "dark" : "light";
}

TEST_F(AppStyleTest, ADisabledButtonsGlyphTakesTheDisabledTextColour) {
    QPushButton button(QIcon::fromTheme(QStringLiteral("list-add-symbolic")),
                       QStringLiteral("Save address…"));
    button.setEnabled(false);
    button.resize(button.sizeHint());
    button.show();
    const QImage drawn = grabbed(button);
    const QRgb disabled =
        button.palette().color(QPalette::Disabled, QPalette::ButtonText).rgb() & RGB_MASK;
    EXPECT_GT(
        pixelsIn(drawn, QRect(0, 0, button.iconSize().width() + 12, drawn.height()), disabled), 4);
}

// The fault mended: the chosen "For" segment was drawn a shade darker than the other.
TEST_F(AppStyleTest, TheChosenSegmentIsFilledWithInkAndLabelledInTheTextOnIt) {
    for (const Appearance shown : each) {
        SCOPED_TRACE(nameOf(shown));
        useAppearance(shown);
        NetworkChoice choice(Network::kesto);
        choice.resize(choice.sizeHint());
        choice.show();
        const QRgb ink = rgbOf(Palette::ink, shown);
        const QRgb onInk = rgbOf(Palette::textOnFill, shown);
        for (const Network network : {Network::kesto, Network::litecoin}) {
            choice.setNetwork(network);
            QPushButton& chosen = *choice.segment(network);
            QPushButton& other =
                *choice.segment(network == Network::kesto ? Network::litecoin : Network::kesto);
            const QImage chosenDrawn = grabbed(chosen);
            const QImage otherDrawn = grabbed(other);
            EXPECT_GT(pixelsOf(chosenDrawn, ink), chosenDrawn.width() * chosenDrawn.height() / 2);
            EXPECT_GT(pixelsOf(chosenDrawn, onInk), 5);
            EXPECT_EQ(pixelsOf(otherDrawn, ink) * 10 < otherDrawn.width() * otherDrawn.height(),
                      true);
            EXPECT_GE(contrastRatio(ink, choice.palette().color(QPalette::Window).rgb()), 4.5);
        }
    }
}

// The fault mended: a disabled prominent button drew white on its faded fill.
TEST_F(AppStyleTest, ADisabledProminentButtonIsLabelledInTheDesktopsDisabledText) {
    for (const Appearance shown : each) {
        SCOPED_TRACE(nameOf(shown));
        useAppearance(shown);
        QWidget window;
        auto* button = new ProminentButton(QStringLiteral("Review"), &window);
        button->resize(button->sizeHint());
        window.resize(200, 60);
        window.show();
        const QRgb disabledText =
            window.palette().color(QPalette::Disabled, QPalette::ButtonText).rgb() & RGB_MASK;
        const QRgb onFill = rgbOf(Palette::textOnFill, shown);

        EXPECT_GT(pixelsOf(grabbed(*button), onFill), 5) << "enabled";
        button->setEnabled(false);
        const QImage disabled = grabbed(*button);
        EXPECT_EQ(pixelsOf(disabled, onFill), 0);
        EXPECT_GT(pixelsOf(disabled, disabledText), 5);
        EXPECT_EQ(
            button->palette().color(QPalette::Disabled, QPalette::ButtonText).rgb() & RGB_MASK,
            disabledText);
    }
}

// At any font a button's title keeps an average character of room on either side of it.
TEST_F(AppStyleTest, AButtonsTitleKeepsRoomBesideItAtEveryFontSize) {
    for (const qreal points : {9.0, 13.0, 20.0}) {
        SCOPED_TRACE(points);
        const DesktopFont font(points);
        QPushButton button(QStringLiteral("Import a Litecoin Core wallet (wallet.dat)\u2026"));
        const QFontMetrics metrics = button.fontMetrics();
        EXPECT_GE(button.sizeHint().width(),
                  metrics.horizontalAdvance(button.text()) + 2 * metrics.averageCharWidth());
    }
}

// The chevron of a toolbar too narrow for its actions, along the bar's direction.
TEST_F(AppStyleTest, AToolbarsChevronIsTheThemesSymbolicOne) {
    const struct {
        Qt::Orientation orientation;
        const char* icon;
    } cases[] = {{Qt::Horizontal, "pan-end-symbolic"}, {Qt::Vertical, "pan-down-symbolic"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.icon);
        QToolBar bar;
        bar.setOrientation(c.orientation);
        const auto* chevron = bar.findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
        ASSERT_NE(chevron, nullptr);
        EXPECT_EQ(chevron->icon().name(), QString::fromLatin1(c.icon));
        EXPECT_FALSE(chevron->icon().pixmap(16).isNull());
    }
}

}  // namespace
}  // namespace kesto
