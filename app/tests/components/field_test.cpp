/*
 * Checks a labelled text field from the outside: its label, accessible name, prompt, font, text
 * and change signal. Each test builds its own Field, so no state passes from one to the next.
 * Tests that read plain properties leave the field unshown, while those that read accessible
 * elements or press keys show it first. The key test also waits for an active window, because
 * keyboard focus depends on one.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "components/field.h"
#include "support/accessible_texts.h"

namespace kesto {
namespace {

TEST(Field, ShowsItsLabelAboveAndNamesTheFieldWithIt) {
    Field field(QStringLiteral("Address"), true, QStringLiteral("ltc1…"));
    EXPECT_EQ(field.labelView()->text(), QStringLiteral("Address"));
    EXPECT_EQ(field.lineEdit()->accessibleName(), QStringLiteral("Address"));
    EXPECT_EQ(field.lineEdit()->placeholderText(), QStringLiteral("ltc1…"));
    EXPECT_EQ(field.labelView()->buddy(), field.lineEdit());
    EXPECT_TRUE(QFontInfo(field.lineEdit()->font()).fixedPitch());

    // A new label has to reach both the visible text and the accessible name, or a screen reader
    // would go on naming the field by the old one.
    field.setLabel(QStringLiteral("Amount (USD)"));
    EXPECT_EQ(field.labelView()->text(), QStringLiteral("Amount (USD)"));
    EXPECT_EQ(field.lineEdit()->accessibleName(), QStringLiteral("Amount (USD)"));
}

// The prompt is an example: a screen reader hears it as the field's description, never as what
// the field holds, and a field typed into reads its text.
TEST(Field, ThePromptReadsAsAHintNotAsTheValue) {
    Field field(QStringLiteral("Amount (LTC)"), true, QStringLiteral("0.0001"));
    field.show();
    // Walks the elements afresh on each call, so a check after setPrompt or setText reads the
    // present state. With no editable element it records a failure and returns an empty one, and
    // the test runs on.
    const auto edit = [&] {
        for (const AccessibleText& element : accessibleTexts(field)) {
            if (element.role == QAccessible::EditableText) return element;
        }
        ADD_FAILURE() << "no text field";
        return AccessibleText{};
    };
    EXPECT_EQ(edit().name, QStringLiteral("Amount (LTC)"));
    EXPECT_EQ(edit().description, QStringLiteral("For example 0.0001"));
    EXPECT_EQ(edit().value, QString());

    field.setPrompt(QStringLiteral("6.42"));
    EXPECT_EQ(edit().description, QStringLiteral("For example 6.42"));
    field.setText(QStringLiteral("0.5"));
    EXPECT_EQ(edit().value, QStringLiteral("0.5"));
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
    // The keys go to whichever widget holds the focus, so this also shows that Tab led to a place
    // that takes typing.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ltc1q"));
    EXPECT_EQ(field->text(), QStringLiteral("ltc1q"));
    // One signal for each character of "ltc1q". This stops the test on a mismatch, since last() on
    // an empty list is not allowed.
    ASSERT_EQ(changes.count(), 5);
    EXPECT_EQ(changes.last().at(0).toString(), QStringLiteral("ltc1q"));

    field->setText(QStringLiteral("0.5"));
    EXPECT_EQ(field->lineEdit()->text(), QStringLiteral("0.5"));
    // setText replaces the whole text in one change, so it adds one signal to the five.
    EXPECT_EQ(changes.count(), 6);
}

}  // namespace
}  // namespace kesto
