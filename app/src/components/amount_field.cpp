/*
 * Reads the typed amount on each change and tells below it what would be sent, in LTC and in
 * litoshis, or why it can't be read. Label, prompt, caption and parsing all take the unit from
 * `amounts_`, so that is replaced before any of them is refreshed. When the unit changes, the
 * label and prompt follow first, then the typed text is converted by way of litoshis.
 */
#include "components/amount_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "components/field.h"
#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/text_style.h"
#include "components/trimming.h"
#include "components/word_wrap_label.h"
#include "services/amounts.h"

namespace kesto {

namespace {

QString promptFor(AmountUnit unit) {
    return facts(unit).prompt.toString();
}

QString fieldLabel(AmountUnit unit) {
    return QStringLiteral("Amount (") + displayName(unit) + u')';
}

}  // namespace

AmountField::AmountField(AmountDisplay amounts, QWidget* parent)
    : QWidget(parent),
      amounts_(std::move(amounts)),
      field_(new Field(fieldLabel(amounts_.unit), true, promptFor(amounts_.unit), this)),
      caption_(new WordWrapLabel(this)) {
    field_->setMaximumWidth(designWidth(220, font()));
    caption_->setTextFormat(Qt::PlainText);
    caption_->setFont(styledFont(TextStyle::caption, font()));
    caption_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    setFocusProxy(field_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(field_, 0, Qt::AlignLeft);
    layout->addWidget(caption_);

    // The caption is brought up to date before the signal goes on, so a listener finds it matching
    // the text.
    connect(field_, &Field::textChanged, this, [this](const QString& text) {
        showCaption();
        emit textChanged(text);
    });
    showCaption();
}

QString AmountField::text() const {
    return field_->text();
}

void AmountField::setText(const QString& text) {
    field_->setText(text);
}

void AmountField::setAmountDisplay(AmountDisplay amounts) {
    // Kept before the move: the text in the field is still written in this unit.
    const AmountUnit from = amounts_.unit;
    amounts_ = std::move(amounts);
    if (amounts_.unit == from) {
        // The price may differ though the unit doesn't, so the caption is worked out again and the
        // text stays.
        showCaption();
        return;
    }
    showUnit();
    carryOverFrom(from);
}

void AmountField::carryOverFrom(AmountUnit from) {
    const QString typed = field_->text();
    if (typed.isEmpty()) return;
    // One time for both conversions, so that they judge the price at the same moment.
    const QDateTime now = amounts_.now();
    try {
        // "0.5" typed in LTC becomes 50000000 litoshis here, then is written in the new unit; no
        // result empties the field.
        const quint64 litoshis = kesto::parseAmount(typed, from, amounts_.price, now);
        field_->setText(editText(litoshis, amounts_.unit, amounts_.price, now).value_or(QString()));
    } catch (const UnitError&) {
        // An amount that meant nothing in the old unit means nothing in the new one either.
        field_->setText(QString());
    }
}

void AmountField::showUnit() {
    field_->setLabel(fieldLabel(amounts_.unit));
    field_->setPrompt(promptFor(amounts_.unit));
    showCaption();
}

void AmountField::showCaption() {
    QString text;
    DynamicColor colour = Palette::secondaryInk;
    const QString typed = field_->text();
    // Spaces and tabs alone count as nothing typed, not as an error.
    if (!trimmedOfSpacesAndTabs(typed).isEmpty()) {
        try {
            const quint64 litoshis = amounts_.parseAmount(typed);
            text = QStringLiteral("Sends ") + amountParts(litoshis, AmountUnit::ltc).joined() +
                   QStringLiteral(" (") + amountParts(litoshis, AmountUnit::litoshis).joined() +
                   u')';
        } catch (const UnitError& error) {
            text = error.message();
            colour = Palette::danger;
        }
    } else if (!amounts_.canChoose(amounts_.unit)) {
        text = amounts_.usdNote() + QStringLiteral(" Switch to ") +
               unitChoice(OfferedUnits::withoutPrice) + QStringLiteral(" to send.");
        colour = Palette::danger;
    }
    // Set on every call, or the danger colour would outlast the error.
    PaletteTint::apply(*caption_, QPalette::WindowText, colour);
    caption_->setText(text);
    caption_->setVisible(!text.isEmpty());
}

}  // namespace kesto
