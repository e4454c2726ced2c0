#include <gtest/gtest.h>

#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "components/field.h"

namespace kesto {
namespace {

TEST(Field, ShowsItsLabelAboveAndNamesTheFieldWithIt) {
    Field field(QStringLiteral("Address"), true, QStringLiteral("ltc1…"));
    EXPECT_EQ(field.labelView()->text(), QStringLiteral("Address"));
    EXPECT_EQ(field.lineEdit()->accessibleName(), QStringLiteral("Address"));
    EXPECT_EQ(field.lineEdit()->placeholderText(), QStringLiteral("ltc1…"));
    EXPECT_EQ(field.labelView()->buddy(), field.lineEdit());
    EXPECT_TRUE(QFontInfo(field.lineEdit()->font()).fixedPitch());

    field.setLabel(QStringLiteral("Amount (USD)"));
    EXPECT_EQ(field.labelView()->text(), QStringLiteral("Amount (USD)"));
    EXPECT_EQ(field.lineEdit()->accessibleName(), QStringLiteral("Amount (USD)"));
}

TEST(Field, OnlyMonospacedFieldsUseTheFixedPitchFont) {
    Field field(QStringLiteral("Name"), false, QString());
    EXPECT_FALSE(QFontInfo(field.lineEdit()->font()).fixedPitch());
    EXPECT_TRUE(field.lineEdit()->placeholderText().isEmpty());
}

TEST(Field, TypedTextReachesTheCallerAndSetTextReachesTheField) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QLineEdit;
    auto* field = new Field(QStringLiteral("Address"), true, QString());
    layout->addWidget(before);
    layout->addWidget(field);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy changes(field, &Field::textChanged);

    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(field->lineEdit()->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ltc1q"));
    EXPECT_EQ(field->text(), QStringLiteral("ltc1q"));
    ASSERT_EQ(changes.count(), 5);
    EXPECT_EQ(changes.last().at(0).toString(), QStringLiteral("ltc1q"));

    field->setText(QStringLiteral("0.5"));
    EXPECT_EQ(field->lineEdit()->text(), QStringLiteral("0.5"));
    EXPECT_EQ(changes.count(), 6);
}

}  // namespace
}  // namespace kesto
