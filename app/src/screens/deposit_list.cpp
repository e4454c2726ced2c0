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

DepositList::DepositList(AppModel& model, QWidget* parent)
    : RecordList(model, QStringLiteral("Your deposits"),
                 QStringLiteral("None yet. They show up here once Litecoin sees them."), parent) {
    empty_->setWordWrap(true);

    for (const auto changed :
         {&AppModel::depositsChanged, &AppModel::unitChanged, &AppModel::priceChanged,
          &AppModel::usdReadyChanged, &AppModel::serverChanged}) {
        connect(&model_, changed, this, &DepositList::refresh);
    }
    refresh();
}

QString DepositList::statusText(const DepositEntry& entry) const {
    switch (entry.status.is()) {
        case DepositStatus::credited:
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
        case DepositStatus::other:
            break;
    }
    return QStringLiteral("%1 of %2 confirmations")
        .arg(std::min(entry.confirmations, entry.required))
        .arg(entry.required);
}

void DepositList::refresh() {
    QStringList shown{model_.server().toString()};
    for (const DepositEntry& entry : model_.deposits()) {
        shown << entry.txid << model_.amountDisplay().formatSigned(entry.amount)
              << entry.status.text() << statusText(entry);
    }
    if (showsAlready(std::move(shown))) return;
    rows_.clear();
    clearRows();
    for (const DepositEntry& entry : model_.deposits()) {
        auto* row = new QWidget(this);
        auto* link = new TxLink(entry.txid, Network::litecoin, model_.server(), row);
        auto* amount = new QLabel(model_.amountDisplay().formatSigned(entry.amount), row);
        amount->setTextFormat(Qt::PlainText);
        // Digits of equal width, so that the amounts of the rows line up.
        amount->setFont(styledFont(TextStyle::body, Palette::mono()));
        auto* status = new WordWrapLabel(statusText(entry), row);
        status->setTextFormat(Qt::PlainText);
        // A held deposit's reason is the bridge's own text, of any length.
        status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        PaletteTint::apply(
            *status, QPalette::WindowText,
            entry.status == DepositStatus::credited ? Palette::kestoText : Palette::secondaryInk);

        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(link, 0, Qt::AlignVCenter);
        rowLayout->addWidget(amount, 0, Qt::AlignVCenter);
        rowLayout->addWidget(status, 1, Qt::AlignVCenter);

        addRow(row);
        rows_.push_back({row, amount, status});
    }
    empty_->setVisible(model_.deposits().empty());
}

}  // namespace kesto
