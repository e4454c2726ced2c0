/*
 * Shows a saved address as a name with a network tag above a shortened address. The label keeps
 * its own copy of the entry, and a rename updates that copy and the shown name together, while the
 * address and the tag stay as they were built.
 */
#include "address_book_views/saved_address_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "components/elided_label.h"
#include "components/network_tag.h"
#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/text_style.h"

namespace kesto {

QString shortenedAddress(const QString& address) {
    // At 17 characters the short form has 8 + 1 + 6 = 15; shorter input is returned whole, so
    // `first` and `last` never ask for more than there is.
    if (address.size() < 17) return address;
    return address.first(8) + QStringLiteral("\u2026") + address.last(6);
}

SavedAddressLabel::SavedAddressLabel(const SavedAddress& entry, QWidget* parent)
    : QWidget(parent),
      entry_(entry),
      name_(new ElidedLabel(this)),
      tag_(new NetworkTag(entry.network, this)),
      address_(new QLabel(shortenedAddress(entry.address), this)) {
    QFont nameFont = font();
    nameFont.setWeight(QFont::Medium);
    name_->setFont(nameFont);
    PaletteTint::apply(*name_, QPalette::WindowText, Palette::ink);
    name_->setFullText(entry.name);

    // Plain text keeps QLabel from reading anything in the address as markup.
    address_->setTextFormat(Qt::PlainText);
    address_->setFont(styledFont(TextStyle::callout, Palette::mono()));
    PaletteTint::apply(*address_, QPalette::WindowText, Palette::secondaryInk);

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    nameRow->addWidget(name_, 0, Qt::AlignVCenter);
    nameRow->addWidget(tag_, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, so the tag stays next to the name.
    nameRow->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(nameRow);
    layout->addWidget(address_, 0, Qt::AlignLeft);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void SavedAddressLabel::setName(const QString& name) {
    entry_.name = name;
    if (name_->fullText() != name) name_->setFullText(name);
}

}  // namespace kesto
