/*
 * Sets up the fixed top of a record block, the title over the empty line, and leaves the rows to a
 * column handed over afterwards.
 */
#include "screens/record_list.h"

#include <QLabel>
#include <QVBoxLayout>

#include "components/keyed_rows.h"
#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/view_style.h"

namespace kesto {

RecordList::RecordList(AppModel& model, const QString& title, const QString& emptyText,
                       QWidget* parent)
    : QWidget(parent),
      model_(model),
      title_(new QLabel(title, this)),
      empty_(new QLabel(this)),
      layout_(new QVBoxLayout(this)) {
    title_->setFont(blockTitleFont(font()));

    empty_->setText(emptyText);
    PaletteTint::apply(*empty_, QPalette::WindowText, Palette::secondaryInk);

    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(8);
    layout_->addWidget(title_);
    layout_->addWidget(empty_);
}

// Meant for one call with a non-null column: a second call would append another column below
// without taking the first out.
void RecordList::setColumn(RowColumn* column) {
    column_ = column;
    column_->setFocusFallbacks({title_});
    layout_->addWidget(column_);
}

}  // namespace kesto
