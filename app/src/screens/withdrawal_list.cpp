/*
 * Fills the withdrawals list from the model and keeps its rows current. A model signal leads to
 * refresh, which hands the withdrawals to a column keyed by transaction id, with callbacks that
 * make or update a row. Both callbacks go through shownOf, so a new row and an updated one get
 * their texts the same way. A row compares the new Shown with the one it holds before it touches
 * its widgets, and its arrow and payout link come and go with the payout's transaction id.
 */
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
#include "components/view_style.h"

namespace kesto {
namespace {

// The first `count` characters of `text` as the user sees them.
QString firstCharacters(const QString& text, int count) {
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int seen = 0; seen < count; ++seen) {
        const qsizetype next = boundaries.toNextBoundary();
        // The finder gives -1 once it has passed the end, so a text shorter than `count` comes
        // back whole: with 5 characters and a count of 8, the sixth call ends the loop.
        if (next < 0) return text;
        end = next;
    }
    // `end` is a UTF-16 index on a grapheme boundary, so the cut can't split a surrogate pair or
    // part a letter from its combining mark.
    return text.left(end);
}

}  // namespace

WithdrawalRow::WithdrawalRow(const QString& txid, const QUrl& server, const Shown& shown,
                             QWidget* parent)
    : ListRow(parent),
      server_(server),
      summary_(new QLabel(this)),
      transaction_(new TxLink(txid, Network::kesto, server, this)),
      links_(new QHBoxLayout),
      status_(new QLabel(this)) {
    // At its default format a QLabel renders text that looks like markup; the summary carries part
    // of a destination string, so it is shown literally.
    summary_->setTextFormat(Qt::PlainText);
    status_->setTextFormat(Qt::PlainText);

    links_->setSpacing(6);
    links_->addWidget(transaction_, 0, Qt::AlignVCenter);
    // The stretch keeps the links to the left. showPayout inserts in front of it, by index.
    links_->addStretch(1);

    auto* details = new QVBoxLayout;
    details->setSpacing(2);
    details->addWidget(summary_);
    details->addLayout(links_);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(details, 1);
    layout->addWidget(status_, 0, Qt::AlignTop);

    // Unlike any state, so that the first shows whole.
    shown_.paid = !shown.paid;
    // The flipped flag defeats the early return in setShown even where `shown` equals a default
    // Shown, and it makes the tint get applied once.
    setShown(shown);
}

void WithdrawalRow::setShown(const Shown& shown) {
    if (shown == shown_) return;
    summary_->setText(shown.summary);
    status_->setText(shown.status);
    if (shown.paid != shown_.paid) {
        PaletteTint::apply(*status_, QPalette::WindowText,
                           shown.paid ? Palette::kestoText : Palette::secondaryInk);
    }
    // The ids are compared, not just their presence, so a changed id replaces the link. A new
    // payout amount under the same id changes just the accessible name below.
    if (shown.payoutTxid != shown_.payoutTxid) showPayout(shown.payoutTxid);
    // The KESTO link is the row's first stop: it says what the row shows; the payout's says
    // what was paid.
    setAccessibleNameKept(*transaction_, QStringLiteral("Withdrawal of ") + shown.summary +
                                             QStringLiteral(" on KESTO, ") + shown.status);
    // This has to follow showPayout, which may have made, replaced or removed the link.
    if (payout_ != nullptr) {
        setAccessibleNameKept(
            *payout_, QStringLiteral("Payout of ") + shown.payout + QStringLiteral(" on Litecoin"));
    }
    // Stored last, because the comparisons above need the values shown before.
    shown_ = shown;
}

void WithdrawalRow::showPayout(const std::optional<QString>& txid) {
    // The old pair goes first both when the id is gone and when another id takes its place.
    if (payout_ != nullptr) {
        // The focus on a payout that goes stays in the row.
        if (payout_->hasFocus()) transaction_->setFocus(Qt::OtherFocusReason);
        retire(arrow_);
        retire(payout_);
        // Cleared so that setShown and the accessors no longer reach the retired widgets.
        arrow_ = nullptr;
        payout_ = nullptr;
    }
    if (!txid) return;
    auto* arrow = new SymbolImage(QStringLiteral("go-next-symbolic"), Palette::secondaryInk, this);
    arrow->setFont(styledFont(TextStyle::caption, font()));
    arrow_ = arrow;
    payout_ = new TxLink(*txid, Network::litecoin, server_, this);
    // Index 0 is the KESTO link, so the order becomes link, arrow, payout, stretch.
    links_->insertWidget(1, arrow_, 0, Qt::AlignVCenter);
    links_->insertWidget(2, payout_, 0, Qt::AlignVCenter);
    // Made after the row, the link would join the window's focus chain at its end.
    setTabOrder(transaction_, payout_);
    // A child made under a parent that is already visible starts hidden. During construction the
    // row isn't visible yet, and its children appear together with it.
    if (isVisible()) {
        arrow_->show();
        payout_->show();
    }
}

WithdrawalList::WithdrawalList(AppModel& model, QWidget* parent)
    : RecordList(model, QStringLiteral("Your withdrawals"), QStringLiteral("None yet."), parent),
      column_(new KeyedRows<WithdrawalRow>(recordRowSpacing, RowColumn::Dividers::drawn,
                                           RowColumn::Making::inReach, this)) {
    setColumn(column_);
    // Besides the withdrawals themselves, the unit and the price alter the amount texts, and the
    // server alters where the links lead.
    for (const auto changed :
         {&AppModel::withdrawalsChanged, &AppModel::unitChanged, &AppModel::priceChanged,
          &AppModel::usdReadyChanged, &AppModel::serverChanged}) {
        connect(&model_, changed, this, &WithdrawalList::refresh);
    }
    // The signals report later changes; this call does the first fill.
    refresh();
}

QString WithdrawalList::statusText(const Withdrawal& withdrawal) const {
    if (withdrawal.status == WithdrawalStatus::paid) {
        return QStringLiteral("Paid ") + model_.amountDisplay().formatSigned(withdrawal.paid()) +
               QStringLiteral(" on Litecoin");
    }
    if (withdrawal.status == WithdrawalStatus::pending)
        return QStringLiteral("Waiting for the bridge");
    // Reached for a status that is neither paid nor pending.
    return QStringLiteral("Waiting for a KESTO block");
}

QString WithdrawalList::summaryText(const Withdrawal& withdrawal) const {
    return model_.amountDisplay().format(withdrawal.amount.reading()) + QStringLiteral(" to ") +
           firstCharacters(withdrawal.to, 8) + QStringLiteral("\u2026");
}

WithdrawalRow::Shown WithdrawalList::shownOf(const Withdrawal& withdrawal) const {
    // The payout text is filled in for unpaid withdrawals too; setShown reads it for a name once a
    // payout link exists, though it takes part in the comparison of Shown before that.
    return {summaryText(withdrawal), statusText(withdrawal),
            withdrawal.status == WithdrawalStatus::paid, withdrawal.paymentTxid,
            model_.amountDisplay().formatSigned(withdrawal.paid())};
}

void WithdrawalList::refresh() {
    const auto keyOf = [](const Withdrawal& withdrawal) { return withdrawal.txid; };
    const auto make = [this](const Withdrawal& withdrawal) {
        return new WithdrawalRow(withdrawal.txid, model_.server(), shownOf(withdrawal), column_);
    };
    const auto update = [this](WithdrawalRow& row, const Withdrawal& withdrawal) {
        row.setShown(shownOf(withdrawal));
    };
    // The links of another server's rows lead elsewhere: those rows are made again.
    if (model_.server() != server_) {
        // The keys are transaction ids and say nothing of the server, so rows with the same ids
        // would be updated and keep their old links. Showing an empty list first clears them out.
        column_->show(std::vector<Withdrawal>(), keyOf, make, update);
        server_ = model_.server();
    }
    column_->show(model_.withdrawals(), keyOf, make, update);

    empty_->setVisible(model_.withdrawals().empty());
}

const std::vector<WithdrawalList::Row>& WithdrawalList::rows() const {
    // The cache is refilled on each call, so the returned reference shows the latest call's rows.
    // Its pointers are borrowed from the rows, and `arrow` and `payout` are null without a payout.
    rows_.clear();
    for (WithdrawalRow* row : column_->rows()) {
        rows_.push_back(
            {row, row->summary(), row->transaction(), row->arrow(), row->payout(), row->status()});
    }
    return rows_;
}

}  // namespace kesto
