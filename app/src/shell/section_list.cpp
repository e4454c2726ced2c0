#include "shell/section_list.h"

#include <QEvent>

#include "components/palette.h"
#include "components/tinted_glyph.h"
#include "components/tinted_icon.h"

namespace kesto {
namespace {

constexpr int iconSide = 18;

}  // namespace

SectionList::SectionList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    setIconSize(QSize(iconSide, iconSide));
    setSpacing(2);
    setAccessibleName(QStringLiteral("Sections"));
    for (const Section section : allSections) {
        auto* item = new QListWidgetItem(title(section), this);
        item->setData(Qt::UserRole, rawValue(section));
        item->setSizeHint(QSize(0, 30));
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

QListWidgetItem* SectionList::row(Section section) const {
    return item(static_cast<int>(section));
}

void SectionList::changeEvent(QEvent* event) {
    QListWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) drawIcons();
}

void SectionList::drawIcons() {
    for (const Section section : allSections) {
        // A selected row is filled with the window's tint, `ink`.
        QIcon icon = tintedIcon(symbol(section), Palette::ink, *this, iconSide);
        icon.addPixmap(tintedGlyph(symbol(section), Palette::textOnFill.on(*this), iconSide,
                                   devicePixelRatioF()),
                       QIcon::Selected);
        row(section)->setIcon(icon);
    }
}

}  // namespace kesto
