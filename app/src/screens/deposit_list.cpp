/*
 * Lists the model's deposits, one keyed row for each. A change of the deposits, the unit, the
 * price or the readiness of USD runs refresh, which hands the column the entries with functions
 * for a row's key, its making and its update. Making and updating both go through shownOf, so a
 * new row and a kept one read alike. DepositRow::setShown then compares that with what the row
 * shows and writes the difference.
 */
#include "screens/deposit_list.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/text_style.h"
#include "components/tx_link.h"
#include "components/word_wrap_label.h"
#include "model/app_model.h"

namespace kesto {

DepositRow::DepositRow(const QString& txid, const Shown& shown, QWidget* parent)
    : ListRow(parent),
      // A Litecoin transaction's page is the explorer's, whichever the bridge.
      link_(new TxLink(txid, Network::litecoin, QUrl(), this)),
      amount_(new QLabel(this)),
      status_(new WordWrapLabel(this)) {
    amount_->setTextFormat(Qt::PlainText);
    // Digits of equal width, so that the amounts of the rows line up.
    amount_->setFont(styledFont(TextStyle::body, Palette::mono()));
    status_->setTextFormat(Qt::PlainText);
    // A held deposit's reason is the bridge's own text, of any length.
    status_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(link_, 0, Qt::AlignVCenter);
    layout->addWidget(amount_, 0, Qt::AlignVCenter);
    // Only the status stretches, so it takes the width the link and the amount leave.
    layout->addWidget(status_, 1, Qt::AlignVCenter);

    // Unlike any state, so that the first shows whole.
    shown_.credited = !shown.credited;
    // The inverted flag gets past the equality check and also has the tint applied, which setShown
    // does only when `credited` changes. Without it, a row whose first state isn't credited would
    // stay untinted.
    setShown(shown);
}

void DepositRow::setShown(const Shown& shown) {
    // A refresh for one deposit or a new price may leave this row's texts as they were.
    if (shown == shown_) return;
    amount_->setText(shown.amount);
    status_->setText(shown.status);
    if (shown.credited != shown_.credited) {
        PaletteTint::apply(*status_, QPalette::WindowText,
                           shown.credited ? Palette::kestoText : Palette::secondaryInk);
    }
    // The link is the row's one stop: it says what the row shows.
    setAccessibleNameKept(*link_, QStringLiteral("Deposit of ") + shown.amount +
                                      QStringLiteral(" on Litecoin, ") + shown.status);
    // Stored last, since the comparisons above need the former state.
    shown_ = shown;
}

DepositList::DepositList(AppModel& model, QWidget* parent)
    : RecordList(model, QStringLiteral("Your deposits"),
                 QStringLiteral("None yet. They show up here once Litecoin sees them."), parent),
      column_(new KeyedRows<DepositRow>(recordRowSpacing, RowColumn::Dividers::drawn,
                                        RowColumn::Making::inReach, this)) {
    empty_->setWordWrap(true);
    setColumn(column_);

    // The texts hold formatted amounts, so they depend on the unit and the price as well as on the
    // deposits.
    for (const auto changed : {&AppModel::depositsChanged, &AppModel::unitChanged,
                               &AppModel::priceChanged, &AppModel::usdReadyChanged}) {
        connect(&model_, changed, this, &DepositList::refresh);
    }
    refresh();
}

QString DepositList::statusText(const DepositEntry& entry) const {
    switch (entry.status.is()) {
        case DepositStatus::credited:
            // The credited amount can differ from the one deposited; the deposited one stands in
            // while the bridge gives none.
            return QStringLiteral("Credited ") +
                   model_.amountDisplay().formatSigned(entry.credited.value_or(entry.amount));
        case DepositStatus::refunded:
            return QStringLiteral("Refunded");
        case DepositStatus::held:
            return QStringLiteral("Held for a refund: ") + entry.reason.value_or(QString());
        case DepositStatus::waitingForCapacity:
            return QStringLiteral("Waiting for room under the beta limit");
        case DepositStatus::crediting:
            return QStringLiteral("Crediting now");
        // A status without a text of its own falls through to the count of confirmations.
        case DepositStatus::other:
            break;
    }
    // The count is capped at what is required: 9 seen of 6 reads "6 of 6 confirmations".
    return QStringLiteral("%1 of %2 confirmations")
        .arg(std::min(entry.confirmations, entry.required))
        .arg(entry.required);
}

DepositRow::Shown DepositList::shownOf(const DepositEntry& entry) const {
    return {model_.amountDisplay().formatSigned(entry.amount), statusText(entry),
            entry.status == DepositStatus::credited};
}

void DepositList::refresh() {
    // One transaction can pay several outputs, so the txid alone could repeat. Output 1 has the
    // txid followed by ":1" as its key.
    const auto keyOf = [](const DepositEntry& entry) {
        return entry.txid + u':' + QString::number(entry.vout);
    };
    const auto make = [this](const DepositEntry& entry) {
        return new DepositRow(entry.txid, shownOf(entry), column_);
    };
    // The txid is part of the key, so a kept row never needs another link, only new texts.
    const auto update = [this](DepositRow& row, const DepositEntry& entry) {
        row.setShown(shownOf(entry));
    };
    column_->show(model_.deposits(), keyOf, make, update);

    empty_->setVisible(model_.deposits().empty());
}

// Refills one shared vector: the next call changes what an earlier reference shows, and the
// pointers are not owned by it.
const std::vector<DepositList::Row>& DepositList::rows() const {
    rows_.clear();
    for (DepositRow* row : column_->rows()) rows_.push_back({row, row->amount(), row->status()});
    return rows_;
}

}  // namespace kesto
