#include "screens/deposit_list.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "address_book/view_style.h"
#include "model/app_model.h"
#include "screens/bridge_amount_text.h"
#include "screens/palette.h"
#include "screens/palette_tint.h"
#include "screens/tx_link.h"

namespace kesto {

DepositList::DepositList(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), empty_(new QLabel(this)), rowsLayout_(new QVBoxLayout) {
    auto* title = new QLabel(QStringLiteral("Your deposits"), this);
    title->setFont(blockTitleFont(font()));

    empty_->setText(QStringLiteral("None yet. They show up here once Litecoin sees them."));
    empty_->setWordWrap(true);
    PaletteTint::apply(*empty_, QPalette::WindowText, Palette::secondaryInk);

    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(8);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(title);
    layout->addWidget(empty_);
    layout->addLayout(rowsLayout_);

    for (const auto changed :
         {&AppModel::depositsChanged, &AppModel::unitChanged, &AppModel::priceChanged,
          &AppModel::usdReadyChanged, &AppModel::serverChanged}) {
        connect(&model_, changed, this, &DepositList::refresh);
    }
    refresh();
}

QString DepositList::statusText(const DepositEntry& entry) const {
    if (entry.status == u"credited") {
        return QStringLiteral("Credited ") +
               bridgeAmountText(model_, entry.credited.value_or(entry.amount));
    }
    if (entry.status == u"refunded") return QStringLiteral("Refunded");
    if (entry.status == u"held") {
        return QStringLiteral("Held for a refund: ") + entry.reason.value_or(QString());
    }
    if (entry.status == u"waiting_for_capacity") {
        return QStringLiteral("Waiting for room under the beta limit");
    }
    if (entry.status == u"crediting") return QStringLiteral("Crediting now");
    return QStringLiteral("%1 of %2 confirmations")
        .arg(std::min(entry.confirmations, entry.required))
        .arg(entry.required);
}

void DepositList::refresh() {
    rows_.clear();
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const DepositEntry& entry : model_.deposits()) {
        auto* row = new QWidget(this);
        auto* link = new TxLink(entry.txid, Network::litecoin, model_.server(), row);
        auto* amount = new QLabel(bridgeAmountText(model_, entry.amount), row);
        amount->setTextFormat(Qt::PlainText);
        auto* status = new QLabel(statusText(entry), row);
        status->setTextFormat(Qt::PlainText);
        // A held deposit's reason is the bridge's own text, of any length.
        status->setWordWrap(true);
        status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        PaletteTint::apply(
            *status, QPalette::WindowText,
            entry.status == u"credited" ? Palette::kestoText : Palette::secondaryInk);

        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(link, 0, Qt::AlignVCenter);
        rowLayout->addWidget(amount, 0, Qt::AlignVCenter);
        rowLayout->addWidget(status, 1, Qt::AlignVCenter);

        auto* divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Plain);
        PaletteTint::apply(*divider, QPalette::WindowText, Palette::secondaryInk.withOpacity(0.3));
        rowsLayout_->addWidget(row);
        rowsLayout_->addWidget(divider);
        rows_.push_back({row, amount, status});
    }
    empty_->setVisible(model_.deposits().empty());
}

}  // namespace kesto
