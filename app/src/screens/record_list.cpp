#include "screens/record_list.h"

#include <QLabel>
#include <QVBoxLayout>

#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/view_style.h"

namespace kesto {

RecordList::RecordList(AppModel& model, const QString& title, const QString& emptyText,
                       QWidget* parent)
    : QWidget(parent), model_(model), empty_(new QLabel(this)), rowsLayout_(new QVBoxLayout) {
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setFont(blockTitleFont(font()));

    empty_->setText(emptyText);
    PaletteTint::apply(*empty_, QPalette::WindowText, Palette::secondaryInk);

    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(8);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(titleLabel);
    layout->addWidget(empty_);
    layout->addLayout(rowsLayout_);
}

bool RecordList::showsAlready(QStringList shown) {
    if (shown_ == shown) return true;
    shown_ = std::move(shown);
    return false;
}

void RecordList::clearRows() {
    retireItems(*rowsLayout_);
}

void RecordList::addRow(QWidget* row) {
    rowsLayout_->addWidget(row);
    rowsLayout_->addWidget(rowDivider(this));
}

}  // namespace kesto
