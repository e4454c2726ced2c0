#include "shell/section_list.h"

#include <QEvent>
#include <QStyledItemDelegate>

#include "components/palette.h"
#include "components/tinted_glyph.h"

namespace kesto {
namespace {

constexpr int iconSide = 18;
constexpr int leastRowHeight = 30;

// Rows as tall and wide as their title needs at the font they are drawn in, and never lower than
// the sidebar's usual row.
class RowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(0, leastRowHeight));
    }
};

}  // namespace

SectionList::SectionList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    setIconSize(QSize(iconSide, iconSide));
    setSpacing(2);
    setAccessibleName(QStringLiteral("Sections"));
    setItemDelegate(new RowDelegate(this));
    for (const Section section : allSections) {
        auto* item = new QListWidgetItem(title(section), this);
        item->setData(Qt::UserRole, rawValue(section));
    }
    drawIcons();
    connect(this, &QListWidget::itemSelectionChanged, this,
            [this] { emit selectedSectionChanged(selectedSection()); });
}

std::optional<Section> SectionList::selectedSection() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    if (selected.isEmpty()) return std::nullopt;
    return sectionFromRawValue(selected.front()->data(Qt::UserRole).toString());
}

void SectionList::selectSection(Section section) {
    QListWidgetItem* item = row(section);
    setCurrentItem(item);
    item->setSelected(true);
}

QSize SectionList::minimumSizeHint() const {
    // Wide enough for the longest title: the sidebar gives way to the screen only down to it.
    const int width = sizeHintForColumn(0) + 2 * (frameWidth() + spacing());
    return QListWidget::minimumSizeHint().expandedTo(QSize(width, 0));
}

QListWidgetItem* SectionList::row(Section section) const {
    return item(static_cast<int>(memberIndex(section)));
}

void SectionList::changeEvent(QEvent* event) {
    QListWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) drawIcons();
}

void SectionList::drawIcons() {
    for (const Section section : allSections) {
        // A selected row is filled with the window's tint, `ink`. One drawing, two colours.
        const QPixmap shape = themeGlyph(symbol(section), iconSide, devicePixelRatioF());
        QIcon icon(filledGlyph(shape, Palette::ink.on(*this)));
        icon.addPixmap(filledGlyph(shape, Palette::textOnFill.on(*this)), QIcon::Selected);
        row(section)->setIcon(icon);
    }
}

}  // namespace kesto
