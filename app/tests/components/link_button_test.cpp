/*
 * Checks that buttons styled as links change their colours along with the appearance.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

#include "components/palette.h"
#include "components/view_style.h"
#include "support/appearance.h"

namespace kesto {
namespace {

// Enabled in the link colour, disabled in disabled text, in each appearance it is shown in.
TEST(LinkStyledButton, TakesTheColoursOfANewAppearance) {
    AppearanceTest appearance;
    QPushButton button(QStringLiteral("Saved addresses"));
    QPushButton disabled(QStringLiteral("Check for updates"));
    for (QPushButton* each : {&button, &disabled}) {
        // Styled once, before any switch. The loop below doesn't style them again, so later
        // colours must come from the buttons following the change.
        makeLinkStyled(*each);
        each->show();
    }
    disabled.setEnabled(false);
    for (const Appearance each : {Appearance::dark, Appearance::light}) {
        useAppearance(each);
        // Read again in each round, since the disabled text is compared with the application's
        // palette as it stands after the switch.
        const QPalette system = QApplication::palette();
        EXPECT_EQ(button.palette().color(QPalette::Active, QPalette::ButtonText),
                  Palette::link.resolved(each));
        EXPECT_EQ(disabled.palette().color(QPalette::Disabled, QPalette::ButtonText),
                  system.color(QPalette::Disabled, QPalette::ButtonText));
    }
}

}  // namespace
}  // namespace kesto
