#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "components/palette.h"
#include "components/prominent_button.h"
#include "support/appearance.h"

namespace kesto {
namespace {

// The focused button shows a ring in its label's colour, in both appearances, reached by Tab
// or given the focus when its screen opens: the style's own mark of the focus doesn't show on
// the tinted fill.
TEST(TintedButton, TheFocusedButtonShowsARing) {
    AppearanceTest appearance;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QPushButton(QStringLiteral("Before"));
    auto* button = new ProminentButton(QStringLiteral("Create a new wallet"));
    layout->addWidget(before);
    layout->addWidget(button);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    for (const Appearance shown : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(shown == Appearance::dark ? "dark" : "light");
        useAppearance(shown);
        const QRgb ring = rgbOf(Palette::textOnFill, shown);
        before->setFocus();
        const int unfocused = pixelsOf(grabbed(*button), ring);
        QTest::keyClick(before, Qt::Key_Tab);
        ASSERT_TRUE(button->hasFocus());
        // The ring runs round the button: more than its width again in the label's colour.
        EXPECT_GT(pixelsOf(grabbed(*button), ring), unfocused + button->width());
        before->setFocus();
        button->setFocus();
        EXPECT_GT(pixelsOf(grabbed(*button), ring), unfocused + button->width());
    }
}

}  // namespace
}  // namespace kesto
