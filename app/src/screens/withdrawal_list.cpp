#include "screens/withdrawal_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <algorithm>

#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/symbol_image.h"
#include "components/text_style.h"
#include "components/tx_link.h"

namespace kesto {
namespace {

// The first `count` characters of `text` as the user sees them.
QString firstCharacters(const QString& text, int count) {
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int seen = 0; seen < count; ++seen) {
        const qsizetype next = boundaries.toNextBoundary();
        if (next < 0) return text;
        end = next;
    }
    return text.left(end);
}

}  // namespace

WithdrawalList::WithdrawalList(AppModel& model, QWidget* parent)
    : RecordList(model, QStringLiteral("Your withdrawals"), QStringLiteral("None yet."), parent) {
    for (const auto changed :
         {&AppModel::withdrawalsChanged, &AppModel::unitChanged, &AppModel::priceChanged,
          &AppModel::usdReadyChanged, &AppModel::serverChanged}) {
        connect(&model_, changed, this, &WithdrawalList::refresh);
    }
    refresh();
}

QString WithdrawalList::statusText(const Withdrawal& withdrawal) const {
    if (withdrawal.status == WithdrawalStatus::paid) {
        return QStringLiteral("Paid ") + model_.amountDisplay().formatSigned(withdrawal.paid()) +
               QStringLiteral(" on Litecoin");
    }
    if (withdrawal.status == WithdrawalStatus::pending)
        return QStringLiteral("Waiting for the bridge");
    return QStringLiteral("Waiting for a KESTO block");
}

QString WithdrawalList::summaryText(const Withdrawal& withdrawal) const {
    return model_.amountDisplay().format(withdrawal.amount.reading()) + QStringLiteral(" to ") +
           firstCharacters(withdrawal.to, 8) + QStringLiteral("\u2026");
}

void WithdrawalList::refresh() {
    QStringList shown{model_.server().toString()};
    for (const Withdrawal& withdrawal : model_.withdrawals()) {
        shown << summaryText(withdrawal) << withdrawal.txid
              << withdrawal.paymentTxid.value_or(QString()) << withdrawal.status.text()
              << statusText(withdrawal);
    }
    if (showsAlready(std::move(shown))) return;
    rows_.clear();
    clearRows();
    for (const Withdrawal& withdrawal : model_.withdrawals()) {
        auto* row = new QWidget(this);
        auto* summary = new QLabel(summaryText(withdrawal), row);
        summary->setTextFormat(Qt::PlainText);

        auto* transaction = new TxLink(withdrawal.txid, Network::kesto, model_.server(), row);
        auto* links = new QHBoxLayout;
        links->setSpacing(6);
        links->addWidget(transaction, 0, Qt::AlignVCenter);
        SymbolImage* arrow = nullptr;
        TxLink* payout = nullptr;
        if (withdrawal.paymentTxid) {
            arrow = new SymbolImage(QStringLiteral("go-next-symbolic"), Palette::secondaryInk, row);
            arrow->setFont(styledFont(TextStyle::caption, font()));
            payout = new TxLink(*withdrawal.paymentTxid, Network::litecoin, model_.server(), row);
            links->addWidget(arrow, 0, Qt::AlignVCenter);
            links->addWidget(payout, 0, Qt::AlignVCenter);
        }
        links->addStretch(1);

        auto* details = new QVBoxLayout;
        details->setSpacing(2);
        details->addWidget(summary);
        details->addLayout(links);

        auto* status = new QLabel(statusText(withdrawal), row);
        status->setTextFormat(Qt::PlainText);
        PaletteTint::apply(*status, QPalette::WindowText,
                           withdrawal.status == WithdrawalStatus::paid ? Palette::kestoText
                                                                       : Palette::secondaryInk);

        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addLayout(details, 1);
        rowLayout->addWidget(status, 0, Qt::AlignTop);

        addRow(row);
        rows_.push_back({row, summary, transaction, arrow, payout, status});
    }
    empty_->setVisible(model_.withdrawals().empty());
}

}  // namespace kesto
