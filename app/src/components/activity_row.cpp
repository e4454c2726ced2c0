/*
 * Shows one transaction as a link, a signed amount and a pending mark. A new entry or a new amount
 * display is stored first and then written out by one shared method, which also rebuilds the
 * link's accessible name so that both tell the same amount.
 */
#include "components/activity_row.h"

#include <QHBoxLayout>
#include <QLabel>

#include "components/accessible_widget.h"
#include "components/palette.h"
#include "components/palette_tint.h"
#include "components/text_style.h"
#include "components/tx_link.h"

namespace kesto {

// `link_` reads the id from `entry_`, not from the moved parameter, which relies on `entry_` being
// declared first.
ActivityRow::ActivityRow(AmountDisplay amounts, Network network, ActivityEntry entry,
                         const QUrl& server, QWidget* parent)
    : ListRow(parent),
      amounts_(std::move(amounts)),
      entry_(std::move(entry)),
      network_(network),
      link_(new TxLink(entry_.txid, network, server, this)),
      amount_(new QLabel(this)),
      pending_(new QLabel(QStringLiteral("pending"), this)) {
    amount_->setFont(styledFont(TextStyle::body, Palette::mono()));
    amount_->setTextFormat(Qt::PlainText);
    pending_->setFont(styledFont(TextStyle::caption, font()));
    PaletteTint::apply(*pending_, QPalette::WindowText, Palette::secondaryInk);

    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(link_, 0, Qt::AlignVCenter);
    line->addStretch(1);
    line->addWidget(amount_, 0, Qt::AlignVCenter);
    line->addWidget(pending_, 0, Qt::AlignVCenter);

    setEntry(entry_);
}

// The link keeps the id it was built with, so the new entry must belong to the same transaction.
void ActivityRow::setEntry(ActivityEntry entry) {
    entry_ = std::move(entry);
    pending_->setVisible(entry_.confirmations == 0);
    showAmount();
}

void ActivityRow::setAmountDisplay(AmountDisplay amounts) {
    amounts_ = std::move(amounts);
    showAmount();
}

void ActivityRow::showAmount() {
    // Only the plus sign is added here, and a zero change gets it too.
    const QString sign = entry_.net.negative ? QString() : QStringLiteral("+");
    amount_->setText(sign + amounts_.formatSigned(entry_.net));
    // The link is what Tab reaches: it says what the row shows.
    const bool zero = entry_.net.size.count() == 0;
    // The direction is said in words, so the amount after it is formatted from the size alone. A
    // negative change that is unconfirmed reads as "Sent", the amount, "on", the network and then
    // ", pending"; a zero change has no direction.
    const QString direction = zero                  ? QString()
                              : entry_.net.negative ? QStringLiteral("Sent ")
                                                    : QStringLiteral("Received ");
    QString name = direction + amounts_.format(entry_.net.size) + QStringLiteral(" on ") +
                   displayName(network_);
    if (entry_.confirmations == 0) name += QStringLiteral(", pending");
    setAccessibleNameKept(*link_, name);
}

}  // namespace kesto
