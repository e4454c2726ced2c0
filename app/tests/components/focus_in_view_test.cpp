#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "components/focus_in_view.h"

namespace kesto {
namespace {

// A field at the far end of a long form, in an area that scrolls, inside another that does.
class FocusInView : public ::testing::Test {
  protected:
    void SetUp() override {
        keepFocusInView();
        outer.resize(300, 200);
        outer.setWidgetResizable(true);
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        first = new QLineEdit;
        layout->addWidget(first);
        layout->addSpacing(900);
        inner = new QScrollArea;
        inner->setMinimumHeight(150);
        inner->setWidgetResizable(true);
        auto* innerContent = new QWidget;
        auto* innerLayout = new QVBoxLayout(innerContent);
        innerLayout->addSpacing(600);
        last = new QLineEdit;
        innerLayout->addWidget(last);
        inner->setWidget(innerContent);
        layout->addWidget(inner);
        outer.setWidget(content);
        outer.show();
        outer.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&outer));
    }

    // `widget` lies whole within what `area` shows.
    static bool inSight(const QScrollArea& area, const QWidget& widget) {
        const QRect shown(widget.mapTo(area.viewport(), QPoint(0, 0)), widget.size());
        return area.viewport()->rect().contains(shown);
    }

    QScrollArea outer;
    QScrollArea* inner = nullptr;
    QLineEdit* first = nullptr;
    QLineEdit* last = nullptr;
};

// Not only Tab: focus moved by the program, as a view does after an action, scrolls too.
TEST_F(FocusInView, AFieldGivenTheFocusIsScrolledIntoSightInEveryArea) {
    first->setFocus();
    ASSERT_FALSE(inSight(outer, *last));
    last->setFocus();
    EXPECT_TRUE(inSight(*inner, *last));
    EXPECT_TRUE(inSight(outer, *last));

    first->setFocus();
    EXPECT_TRUE(inSight(outer, *first));
    EXPECT_EQ(outer.verticalScrollBar()->value(), 0);
}

}  // namespace
}  // namespace kesto
