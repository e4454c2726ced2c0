/*
 * Makes a whole row act as one button: the label inside shows the entry and lets the mouse
 * through, while the row takes clicks and focus, paints the highlight and speaks the entry to a
 * screen reader.
 */
#include "address_book_views/picker_row.h"

#include <QPainter>
#include <QVBoxLayout>

#include "address_book_views/saved_address_label.h"
#include "components/keyed_rows.h"

namespace kesto {

PickerRow::PickerRow(const SavedAddress& entry, QWidget* parent)
    : QAbstractButton(parent), entry_(entry), label_(new SavedAddressLabel(entry, this)) {
    // The label only shows; every click lands on the row.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 6, 4, 6);
    layout->addWidget(label_);
    // Hover makes Qt repaint the row as the pointer enters and leaves, which the underMouse() test
    // in paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(entry.name + QStringLiteral(", ") + displayName(entry.network) +
                      QStringLiteral(" address ") + entry.address);
    setAccessibleDescription(QStringLiteral("Uses this address"));
}

// Only the name goes to the label, so the address and network must be those the row was built
// with.
void PickerRow::setEntry(const SavedAddress& entry) {
    if (entry == entry_) return;
    entry_ = entry;
    label_->setName(entry.name);
    setAccessibleNameKept(*this, entry.name + QStringLiteral(", ") + displayName(entry.network) +
                                     QStringLiteral(" address ") + entry.address);
}

QSize PickerRow::sizeHint() const {
    return layout()->sizeHint();
}

QSize PickerRow::minimumSizeHint() const {
    return layout()->minimumSize();
}

// A pressed row gets a 25% tint, a hovered or focused one 12%, and any other row paints nothing.
void PickerRow::paintEvent(QPaintEvent*) {
    const bool highlighted = isDown() || underMouse() || hasFocus();
    if (!highlighted) return;
    QPainter painter(this);
    QColor shade = palette().color(QPalette::Highlight);
    shade.setAlphaF(isDown() ? 0.25F : 0.12F);
    painter.fillRect(rect(), shade);
}

}  // namespace kesto
