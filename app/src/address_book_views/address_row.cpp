/*
 * Builds one row of a saved-address list around its own copy of the entry and turns clicks and
 * menu choices into signals that carry that copy. The row changes no book itself: whoever receives
 * a signal acts on it, and setEntry later brings the new name back. The tag, address text and copy
 * button get their values once, at construction, so only the name and the accessible names follow
 * a new entry.
 */
#include "address_book_views/address_row.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/address_text.h"
#include "components/copy_button.h"
#include "components/elided_label.h"
#include "components/network_tag.h"
#include "components/palette.h"
#include "components/palette_tint.h"

namespace kesto {

AddressRow::AddressRow(const SavedAddress& entry, QWidget* parent)
    : ListRow(parent),
      entry_(entry),
      labelBlock_(new QWidget(this)),
      name_(new ElidedLabel(labelBlock_)),
      tag_(new NetworkTag(entry.network, labelBlock_)),
      address_(new AddressText(entry.address, labelBlock_)),
      copy_(new CopyButton(entry.address, CopyButton::Content::plain, this)),
      rename_(new QPushButton(QStringLiteral("Rename"), this)),
      delete_(new QPushButton(QIcon::fromTheme(QStringLiteral("user-trash-symbolic")), QString(),
                              this)),
      menu_(new QMenu(this)) {
    QFont nameFont = font();
    nameFont.setWeight(QFont::Medium);
    name_->setFont(nameFont);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(6);
    nameLine->addWidget(name_);
    nameLine->addWidget(tag_);
    nameLine->addStretch(1);
    auto* block = new QVBoxLayout(labelBlock_);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(2);
    block->addLayout(nameLine);
    block->addWidget(address_);

    // This button has an icon and no text, so the tooltip and the accessible name set in showName
    // are its only words.
    delete_->setToolTip(QStringLiteral("Delete"));
    showName();
    PaletteTint::apply(*delete_, QPalette::ButtonText, Palette::danger);
    for (QPushButton* button : {static_cast<QPushButton*>(copy_), rename_, delete_}) {
        // In a dialog, an auto-default button that has the focus takes the Return key; these leave
        // it to the dialog's own default.
        button->setAutoDefault(false);
    }

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(10);
    layout->addWidget(labelBlock_, 1, Qt::AlignTop);
    layout->addWidget(copy_, 0, Qt::AlignTop);
    layout->addWidget(rename_, 0, Qt::AlignTop);
    layout->addWidget(delete_, 0, Qt::AlignTop);

    // The address's own text keeps no menu of its own, so that the row's opens over all of it.
    address_->setContextMenuPolicy(Qt::NoContextMenu);
    // The lambdas read entry_ when triggered, so after setEntry the signal carries the renamed
    // entry.
    menu_->addAction(QStringLiteral("Rename\u2026"), this,
                     [this] { emit renameRequested(entry_); });
    menu_->addAction(QStringLiteral("Delete\u2026"), this,
                     [this] { emit deleteRequested(entry_); });

    connect(rename_, &QPushButton::clicked, this, [this] { emit renameRequested(entry_); });
    connect(delete_, &QPushButton::clicked, this, [this] { emit deleteRequested(entry_); });
}

// The new entry must have the same address and network: others would reach the accessible name and
// the signals while the visible address and the copy button kept the old ones.
void AddressRow::setEntry(const SavedAddress& entry) {
    if (entry == entry_) return;
    entry_ = entry;
    showName();
}

void AddressRow::showName() {
    const QString& name = entry_.name;
    // A long name gives way to the buttons beside it.
    if (name_->fullText() != name) name_->setFullText(name);
    // Each button's name ends with the entry's, so that a screen reader can tell one row's
    // "Rename" from the next.
    setAccessibleNameKept(*labelBlock_, name + QStringLiteral(", ") + displayName(entry_.network) +
                                            QStringLiteral(" address ") + entry_.address);
    setAccessibleNameKept(*copy_, QStringLiteral("Copy the address of ") + name);
    setAccessibleNameKept(*rename_, QStringLiteral("Rename ") + name);
    setAccessibleNameKept(*delete_, QStringLiteral("Delete ") + name);
}

void AddressRow::contextMenuEvent(QContextMenuEvent* event) {
    menu_->popup(event->globalPos());
    event->accept();
}

}  // namespace kesto
