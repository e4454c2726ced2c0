#include "screens/activity.h"

#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "components/activity_row.h"
#include "components/network_colours.h"
#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/text_style.h"
#include "components/tx_link.h"
#include "components/view_style.h"
#include "components/word_wrap_label.h"
#include "model/amount_display_updates.h"
#include "model/app_model.h"

namespace kesto {

Activity::Activity(AppModel& model, Network network, QWidget* parent)
    : QWidget(parent),
      model_(model),
      network_(network),
      header_(new QLabel(QStringLiteral("On ") + displayName(network), this)),
      empty_(new WordWrapLabel(this)),
      rowsLayout_(new QVBoxLayout) {
    header_->setFont(styledFont(TextStyle::headline, font()));
    PaletteTint::apply(*header_, QPalette::WindowText, networkColours(network).text);
    empty_->setTextFormat(Qt::PlainText);
    PaletteTint::apply(*empty_, QPalette::WindowText, Palette::secondaryInk);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(6);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(header_);
    layout->addWidget(empty_);
    layout->addLayout(rowsLayout_);

    followAmountDisplay(model_, *this, [this](const AmountDisplay& amounts) {
        for (ActivityRow* row : rows_) row->setAmountDisplay(amounts);
    });
}

void Activity::setEntries(const std::vector<HistoryEntry>* entries, const QString& empty) {
    const std::size_t count = entries != nullptr ? std::min(entries->size(), rowLimit) : 0;

    // Each transaction keeps its row from one refresh to the next; a row is made only for a
    // transaction that wasn't shown.
    QMultiHash<QString, ActivityRow*> shown;
    for (ActivityRow* row : rows_) shown.insert(row->entry().txid, row);
    std::vector<ActivityRow*> rows;
    rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const HistoryEntry& listed = (*entries)[i];
        const ActivityEntry entry{listed.txid, listed.net, listed.confirmations, listed.time};
        ActivityRow* row = shown.take(entry.txid);
        if (row == nullptr) {
            row = new ActivityRow(model_.amountDisplay(), network_, entry, model_.server(), this);
        } else if (!(row->entry() == entry)) {
            row->setEntry(entry);
        }
        rows.push_back(row);
    }
    for (ActivityRow* gone : shown) retire(gone);

    if (rows != rows_) {
        while (QLayoutItem* item = rowsLayout_->takeAt(0)) delete item;
        for (ActivityRow* row : rows) rowsLayout_->addWidget(row);
        rows_ = std::move(rows);
    }
    empty_->setText(empty);
    empty_->setVisible(rows_.empty());
}

QWidget* Activity::chainLinksAfter(QWidget* before) {
    for (ActivityRow* row : rows_) {
        QWidget* link = row->link();
        if (!(link->focusPolicy() & Qt::TabFocus)) continue;
        QWidget::setTabOrder(before, link);
        before = link;
    }
    return before;
}

}  // namespace kesto
