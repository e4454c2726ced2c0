/*
 * Builds a label above a line edit and forwards to them; the text lives in the edit alone, so
 * there is no second copy to keep in step.
 */
#include "components/field.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "components/palette.h"
#include "components/text_style.h"

namespace kesto {

Field::Field(const QString& label, bool monospaced, const QString& prompt, QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)), edit_(new QLineEdit(this)) {
    QFont labelFont = styledFont(TextStyle::subheadline, font());
    labelFont.setWeight(QFont::Medium);
    label_->setFont(labelFont);
    label_->setTextFormat(Qt::PlainText);
    label_->setBuddy(edit_);

    if (monospaced) edit_->setFont(Palette::mono());
    setPrompt(prompt);
    // Asks input methods not to suggest words or capitalise, which would alter text that must be
    // entered exactly.
    edit_->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    setLabel(label);
    // Focus given to the field goes to the edit inside it.
    setFocusProxy(edit_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(label_, 0, Qt::AlignLeft);
    layout->addWidget(edit_);

    connect(edit_, &QLineEdit::textChanged, this, &Field::textChanged);
}

QString Field::text() const {
    return edit_->text();
}

void Field::setText(const QString& text) {
    // Setting an equal text would still move the cursor to the end, so a caller that echoes each
    // change back would disturb typing in the middle.
    if (edit_->text() != text) edit_->setText(text);
}

QString Field::label() const {
    return label_->text();
}

void Field::setLabel(const QString& label) {
    label_->setText(label);
    edit_->setAccessibleName(label);
}

// An empty prompt clears the description too, so that no bare "For example" is read out.
void Field::setPrompt(const QString& prompt) {
    edit_->setPlaceholderText(prompt);
    // The prompt is an example, not what the field holds: a screen reader says it as a hint.
    edit_->setAccessibleDescription(prompt.isEmpty() ? QString()
                                                     : QStringLiteral("For example ") + prompt);
}

}  // namespace kesto
