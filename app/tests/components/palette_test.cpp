/*
 * Checks the palette from its single values up to painted widgets: light and dark colours, the
 * choice of appearance from a window colour, contrast, the fixed pitch font, and widgets that are
 * already on screen when the appearance changes. Colours are compared as 0xRRGGBB numbers without
 * alpha. The tests on PaletteOnScreen share a fixture that holds the appearance helper, and they
 * switch through useAppearance. The font test changes the font of the whole application and puts
 * it back itself.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QTest>
#include <QVBoxLayout>

#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/result_line.h"
#include "support/appearance.h"

namespace kesto {
namespace {

// One row of expected values. The light and dark numbers are written out here, apart from the
// palette's own definition, so a changed shade fails until both places agree.
struct NamedColour {
    const char* name;
    DynamicColor colour;
    QRgb light;
    QRgb dark;
};

const NamedColour paletteColours[] = {
    {"ink", Palette::ink, 0x16233A, 0xE7ECF2},
    {"secondaryInk", Palette::secondaryInk, 0x4A576B, 0xA3AFC0},
    {"litecoinAccent", Palette::litecoinAccent, 0x345D9D, 0x6F9BE0},
    {"litecoinText", Palette::litecoinText, 0x274A80, 0xA9C4F0},
    {"litecoinBackground", Palette::litecoinBackground, 0xDEE7F5, 0x1B2638},
    {"kestoAccent", Palette::kestoAccent, 0x1D6F6A, 0x4FB3A9},
    {"kestoText", Palette::kestoText, 0x1D6F6A, 0x7FD0C7},
    {"kestoBackground", Palette::kestoBackground, 0xD9ECE9, 0x1B3438},
    {"danger", Palette::danger, 0xB3261E, 0xFF9B92},
    {"success", Palette::success, 0x1E7B34, 0x6FD08C},
    {"textOnFill", Palette::textOnFill, 0xFFFFFF, 0x16233A},
};

TEST(Palette, EachColourHasItsLightAndDarkValueOpaque) {
    for (const NamedColour& entry : paletteColours) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(rgbOf(entry.colour, Appearance::light), entry.light);
        EXPECT_EQ(rgbOf(entry.colour, Appearance::dark), entry.dark);
        EXPECT_EQ(entry.colour.resolved(Appearance::dark).alpha(), 255);
    }
    // The accent and the text colour share 0x1D6F6A in light but part in the dark, 0x4FB3A9
    // against 0x7FD0C7, so one can't stand in for the other.
    EXPECT_EQ(rgbOf(Palette::kestoAccent, Appearance::light),
              rgbOf(Palette::kestoText, Appearance::light));
    EXPECT_NE(rgbOf(Palette::kestoAccent, Appearance::dark),
              rgbOf(Palette::kestoText, Appearance::dark));
    // Half of 255 is 127.5, which has to come out as 128.
    EXPECT_EQ(Palette::secondaryInk.withOpacity(0.5).resolved(Appearance::light).alpha(), 128);
}

TEST(Palette, AppearanceFollowsTheWindowColoursLightness) {
    const struct {
        QColor window;
        Appearance expected;
    } cases[] = {
        {QColor(0xF6, 0xF5, 0xF4), Appearance::light},  // a light desktop theme
        {QColor(0x30, 0x30, 0x30), Appearance::dark},   // a dark one
        {QColor(0x1E, 0x3A, 0x5F), Appearance::dark},   // dark and coloured
        {QColor(0x80, 0x80, 0x80), Appearance::light},  // neither: light, as the default
        {QColor(0x7F, 0x7F, 0x7F), Appearance::dark},
    };
    // The last two rows pin the boundary: a grey of 0x80, or 128, still counts as light, while
    // 0x7F, or 127, is dark. Moving the threshold by one step either way fails one of them.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.window.name().toStdString());
        QPalette palette;
        palette.setColor(QPalette::Window, entry.window);
        EXPECT_EQ(appearanceOf(palette), entry.expected);
    }
}

// The ratio of 4.5 is the least that WCAG level AA asks for text of normal size. Each pair is
// tried in both appearances because the light and dark values are set separately, so a new shade
// can pass in one and fail in the other.
TEST(Palette, TextOnEveryPaletteFillReadsAtFourAndAHalfToOne) {
    // Every text colour the components put on a fill of the palette.
    const struct {
        const char* pair;
        DynamicColor text;
        DynamicColor fill;
    } pairs[] = {
        {"selected unit on ink", Palette::textOnFill, Palette::ink},
        {"paused banner on danger", Palette::textOnFill, Palette::danger},
        {"Litecoin header on its tile", Palette::litecoinText, Palette::litecoinBackground},
        {"amount on the Litecoin tile", Palette::ink, Palette::litecoinBackground},
        {"caption on the Litecoin tile", Palette::secondaryInk, Palette::litecoinBackground},
        {"KESTO header on its tile", Palette::kestoText, Palette::kestoBackground},
        {"amount on the KESTO tile", Palette::ink, Palette::kestoBackground},
        {"caption on the KESTO tile", Palette::secondaryInk, Palette::kestoBackground},
    };
    for (const auto& entry : pairs) {
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            SCOPED_TRACE(std::string(entry.pair) +
                         (appearance == Appearance::dark ? " (dark)" : " (light)"));
            EXPECT_GE(contrastRatio(rgbOf(entry.text, appearance), rgbOf(entry.fill, appearance)),
                      4.5);
        }
    }
    // White, the text colour on these fills before, can't be read on them in the dark.
    EXPECT_LT(contrastRatio(0xFFFFFF, rgbOf(Palette::ink, Appearance::dark)), 4.5);
    // In the dark, danger is the pale 0xFF9B92, and textOnFill is the dark 0x16233A there.
    EXPECT_LT(contrastRatio(0xFFFFFF, rgbOf(Palette::danger, Appearance::dark)), 4.5);
}

TEST(Palette, LinksReadAtFourAndAHalfToOneOnTheDesktopsWindows) {
    // The window colours of common desktop themes; the desktop's own link colour is not used.
    const struct {
        const char* theme;
        QRgb window;
        Appearance appearance;
    } windows[] = {
        {"Adwaita", 0xF6F5F4, Appearance::light},
        {"white", 0xFFFFFF, Appearance::light},
        {"Breeze", 0xEFF0F1, Appearance::light},
        {"Adwaita dark", 0x303030, Appearance::dark},
        {"libadwaita dark", 0x242424, Appearance::dark},
        {"Breeze dark", 0x31363B, Appearance::dark},
        {"Fusion dark", 0x353535, Appearance::dark},
    };
    // The appearance comes from the row and isn't worked out from the window colour, so a failure
    // here points at the link colour alone.
    for (const auto& entry : windows) {
        SCOPED_TRACE(entry.theme);
        EXPECT_GE(contrastRatio(rgbOf(Palette::link, entry.appearance), entry.window), 4.5);
    }
}

TEST(Palette, MonoIsTheSystemsFixedPitchFontAtTheBodySize) {
    EXPECT_TRUE(QFontInfo(Palette::mono()).fixedPitch());
    // A desktop whose fixed font is set apart from its interface font.
    const QFont interface = QApplication::font();
    QFont larger = interface;
    larger.setPointSizeF(interface.pointSizeF() + 3);
    QApplication::setFont(larger);
    // mono() has to look at the interface font on each call. A font kept from the first call would
    // still be three points smaller.
    EXPECT_EQ(Palette::mono().pointSizeF(), larger.pointSizeF());
    // The font belongs to the whole application, so later tests would inherit the larger one. The
    // checks above don't leave the test when they fail, so this line is still reached.
    QApplication::setFont(interface);
}

// Whatever font is named, the result must measure as fixed pitch and keep the named point size.
// The rows cover a font that is not fixed pitch, a generic name, a missing family and a default
// font.
TEST(Palette, AFixedPitchFontStandsInWhereTheDesktopNamesNone) {
    const struct {
        const char* desktop;
        QFont named;
    } cases[] = {
        {"a proportional family", QFont(QStringLiteral("DejaVu Sans"), 11)},
        {"only the word monospace", QFont(QStringLiteral("monospace"), 11)},
        {"a family that isn't installed", QFont(QStringLiteral("No Such Mono Family"), 11)},
        {"nothing at all", QFont()},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.desktop);
        const QFont fixed = fixedPitchFont(entry.named);
        EXPECT_TRUE(QFontInfo(fixed).fixedPitch()) << QFontInfo(fixed).family().toStdString();
        EXPECT_EQ(fixed.styleHint(), QFont::Monospace);
        EXPECT_EQ(fixed.pointSizeF(), entry.named.pointSizeF());
        // Measures the letters themselves besides asking for the fixed pitch flag: four narrow
        // ones must be as wide as four wide ones.
        const QFontMetrics metrics(fixed);
        EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("iiii")),
                  metrics.horizontalAdvance(QStringLiteral("WWWW")));
    }
}

// The helper is a member, so it exists before the test body starts and outlives the widgets
// declared in that body.
class PaletteOnScreen : public ::testing::Test {
  protected:
    AppearanceTest appearance;
};

TEST_F(PaletteOnScreen, ShownWidgetsTakeTheNewAppearanceWithoutBeingRebuilt) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* line = new ResultLine;
    line->setResult(ActionResult{false, QStringLiteral("Enter an amount like 0.025.")});
    layout->addWidget(line);
    window.resize(400, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QRgb lightDanger = rgbOf(Palette::danger, Appearance::light);
    const QRgb darkDanger = rgbOf(Palette::danger, Appearance::dark);
    QImage shown = grabbed(window);
    // Both colours are counted at each step. Finding the new one alone would also pass if part of
    // the line had kept the old one.
    EXPECT_GT(pixelsOf(shown, lightDanger), 0);
    EXPECT_EQ(pixelsOf(shown, darkDanger), 0);

    useAppearance(Appearance::dark);
    shown = grabbed(window);
    EXPECT_GT(pixelsOf(shown, darkDanger), 0);
    EXPECT_EQ(pixelsOf(shown, lightDanger), 0);
    // rgb() sets the top byte to full alpha. The mask drops it, as the value could not equal a
    // plain 0xRRGGBB number otherwise.
    EXPECT_EQ(line->messageLabel()->palette().color(QPalette::WindowText).rgb() & RGB_MASK,
              darkDanger);

    useAppearance(Appearance::light);
    EXPECT_GT(pixelsOf(grabbed(window), lightDanger), 0);
}

TEST_F(PaletteOnScreen, ATintedWidgetStillFollowsTheWindowsOtherColours) {
    QWidget window;
    auto* label = new QLabel(QStringLiteral("On KESTO"), &window);
    PaletteTint::apply(*label, QPalette::WindowText, Palette::kestoText);
    window.show();

    useAppearance(Appearance::dark);
    // The tint covers WindowText alone. The label's Window colour must still come from its parent,
    // or the label would go on reading as light.
    EXPECT_EQ(appearanceOf(*label), Appearance::dark);
    EXPECT_EQ(label->palette().color(QPalette::Window), window.palette().color(QPalette::Window));
    EXPECT_EQ(label->palette().color(QPalette::WindowText).rgb() & RGB_MASK,
              rgbOf(Palette::kestoText, Appearance::dark));

    // A second tint of the same role replaces the first, and it takes the dark value at once, with
    // no further switch to set it off.
    PaletteTint::apply(*label, QPalette::WindowText, Palette::danger);
    EXPECT_EQ(label->palette().color(QPalette::WindowText).rgb() & RGB_MASK,
              rgbOf(Palette::danger, Appearance::dark));
}

}  // namespace
}  // namespace kesto
