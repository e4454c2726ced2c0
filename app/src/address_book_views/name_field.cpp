#include "address_book_views/name_field.h"

#include <QLabel>
#include <QVBoxLayout>

#include "address_book/address_book.h"
#include "address_book/user_text.h"
#include "components/field.h"
#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/text_style.h"

namespace kesto {

NameField::NameField(const QString& name, QWidget* parent)
    : QWidget(parent),
      field_(new Field(QStringLiteral("Name"), false, QStringLiteral("Kraken deposit"), this)),
      counter_(new QLabel(this)) {
    counter_->setTextFormat(Qt::PlainText);
    counter_->setFont(styledFont(TextStyle::caption, font()));
    field_->setText(name);
    count(name);
    setFocusProxy(field_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(field_);
    layout->addWidget(counter_, 0, Qt::AlignLeft);

    connect(field_, &Field::textChanged, this, &NameField::cutAndCount);
}

QString NameField::name() const {
    return field_->text();
}

void NameField::setName(const QString& name) {
    field_->setText(name);
}

void NameField::cutAndCount(const QString& name) {
    if (characterCount(name) > AddressBook::maxNameLength) {
        // Setting the cut text comes back here with it.
        field_->setText(leadingCharacters(name, AddressBook::maxNameLength));
        return;
    }
    count(name);
    emit nameChanged(name);
}

void NameField::count(const QString& name) {
    const qsizetype characters = characterCount(name);
    counter_->setText(
        QStringLiteral("%1 of %2 characters").arg(characters).arg(AddressBook::maxNameLength));
    PaletteTint::apply(
        *counter_, QPalette::WindowText,
        characters > AddressBook::maxNameLength ? Palette::danger : Palette::secondaryInk);
}

}  // namespace kesto
