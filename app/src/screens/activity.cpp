/*
 * Shows one network's latest transactions as a column of rows under a heading, or a line of text
 * when there are none. `setEntries` brings the column in line with a new history, a change of
 * amount display goes to the rows already there, and `chainLinksAfter` threads the rows' links
 * into the window's tab order.
 */
#include "screens/activity.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "components/activity_row.h"
#include "components/network_colours.h"
#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/text_style.h"
#include "components/tx_link.h"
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
      column_(new KeyedRows<ActivityRow>(13, RowColumn::Dividers::drawn,
                                         RowColumn::Making::everyRow, this)) {
    header_->setFont(styledFont(TextStyle::headline, font()));
    PaletteTint::apply(*header_, QPalette::WindowText, networkColours(network).text);
    empty_->setTextFormat(Qt::PlainText);
    PaletteTint::apply(*empty_, QPalette::WindowText, Palette::secondaryInk);
    column_->setFocusFallbacks({header_});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(header_);
    layout->addWidget(empty_);
    layout->addWidget(column_);

    // Reaches only existing rows; those made later read the current display from the model in
    // `setEntries`.
    followAmountDisplay(model_, *this, [this](const AmountDisplay& amounts) {
        for (ActivityRow* row : column_->rows()) row->setAmountDisplay(amounts);
    });
}

void Activity::setEntries(const std::vector<HistoryEntry>* entries, const QString& empty) {
    // A null `entries` counts as an empty history. A longer one is cut to its first `rowLimit`
    // entries.
    const std::size_t count = entries != nullptr ? std::min(entries->size(), rowLimit) : 0;
    std::vector<ActivityEntry> shown;
    shown.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const HistoryEntry& listed = (*entries)[i];
        shown.push_back({listed.txid, listed.net, listed.confirmations, listed.time});
    }
    // Rows are keyed by txid, so a transaction whose confirmations changed is still the same row,
    // and it is updated only when its entry differs.
    column_->show(
        shown, [](const ActivityEntry& entry) { return entry.txid; },
        [this](const ActivityEntry& entry) {
            return new ActivityRow(model_.amountDisplay(), network_, entry, model_.server(),
                                   column_);
        },
        [](ActivityRow& row, const ActivityEntry& entry) {
            if (!(row.entry() == entry)) row.setEntry(entry);
        });
    empty_->setText(empty);
    empty_->setVisible(shown.empty());
}

// Returns the last widget chained, for the caller to go on from, or `before` itself when no link
// takes Tab. With links A, B and C where B takes none, the order is `before`, A, C, and C is
// returned. Covers only the rows there at the time of the call.
QWidget* Activity::chainLinksAfter(QWidget* before) {
    for (ActivityRow* row : column_->rows()) {
        QWidget* link = row->link();
        if (!(link->focusPolicy() & Qt::TabFocus)) continue;
        QWidget::setTabOrder(before, link);
        before = link;
    }
    return before;
}

}  // namespace kesto
