#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

#include "components/view_style.h"
#include "support/appearance.h"

namespace kesto {
namespace {

TEST(LinkStyledButton, TakesTheLinkColourOfANewAppearance) {
    AppearanceTest appearance;
    QPushButton button(QStringLiteral("Saved addresses"));
    makeLinkStyled(button);
    button.show();
    for (const Appearance each : {Appearance::dark, Appearance::light}) {
        useAppearance(each);
        EXPECT_EQ(button.palette().color(QPalette::ButtonText),
                  QApplication::palette().color(QPalette::Link));
    }
}

}  // namespace
}  // namespace kesto
