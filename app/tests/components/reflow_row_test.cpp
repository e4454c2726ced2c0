#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "components/reflow_row.h"

namespace kesto {
namespace {

// A caption that wraps beside a button, as under the send form.
class ReflowRowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        row = new ReflowRow(12);
        button = new QPushButton(QStringLiteral("Review"));
        caption = new QLabel(QStringLiteral("You review every payment, then it is signed."));
        caption->setWordWrap(true);
        row->addWidget(button);
        row->setAlignment(button, Qt::AlignLeft);
        row->addWidget(caption);
        column->addLayout(row);
        column->addStretch(1);
        window.show();
    }

    void showAt(int width) {
        window.resize(width, 400);
        QCoreApplication::processEvents();
    }

    int naturalWidth() const {
        return button->sizeHint().width() + row->spacing() + caption->sizeHint().width();
    }

    QWidget window;
    ReflowRow* row = nullptr;
    QPushButton* button = nullptr;
    QLabel* caption = nullptr;
};

TEST_F(ReflowRowTest, SideBySideWhereBothFitOneUnderTheOtherWhereNot) {
    // Room for the whole caption on one line.
    showAt(button->sizeHint().width() + row->spacing() +
           caption->fontMetrics().horizontalAdvance(caption->text()) + 40);
    EXPECT_TRUE(row->sideBySideAt(window.width()));
    // On one line: each starts above the other's end.
    EXPECT_LT(button->y(), caption->geometry().bottom());
    EXPECT_LT(caption->y(), button->geometry().bottom());
    EXPECT_GE(caption->x(), button->geometry().right());
    // The caption takes the rest of the line, and needs no second one.
    EXPECT_EQ(caption->geometry().right(), window.width() - 1);
    EXPECT_LT(caption->heightForWidth(caption->width()), 2 * caption->fontMetrics().lineSpacing());

    showAt(naturalWidth() - 40);
    EXPECT_FALSE(row->sideBySideAt(window.width()));
    EXPECT_EQ(caption->x(), 0);
    EXPECT_GT(caption->y(), button->geometry().bottom());
    // The button keeps its own width; the caption takes the row's and all the lines it needs.
    EXPECT_EQ(button->width(), button->sizeHint().width());
    EXPECT_EQ(caption->width(), window.width());
    EXPECT_GE(caption->height(), caption->heightForWidth(caption->width()));
}

TEST_F(ReflowRowTest, ItsLeastWidthIsItsWidestItemsAndHiddenItemsTakeNoRoom) {
    EXPECT_EQ(row->minimumSize().width(),
              std::max(button->minimumSizeHint().width(), caption->minimumSizeHint().width()));
    caption->hide();
    EXPECT_EQ(row->sizeHint().width(), button->sizeHint().width());
}

}  // namespace
}  // namespace kesto
