#pragma once

#include <QString>
#include <QUrl>

#include <optional>

#include "components/keyed_rows.h"
#include "services/amount_display.h"
#include "services/litoshis.h"
#include "services/network.h"

class QLabel;

namespace kesto {

class TxLink;

// What a row shows of one transaction.
struct ActivityEntry {
    QString txid;
    SignedAmount net;  // the change to the balance
    qint64 confirmations = 0;
    std::optional<qint64> time;

    bool operator==(const ActivityEntry&) const = default;
};

// One transaction of the own address: its link, named as the row reads, the change to the
// balance in the user's unit, and "pending" while it has no block.
class ActivityRow : public ListRow {
    Q_OBJECT

  public:
    // `server` is the bridge server, whose own site shows KESTO transactions.
    ActivityRow(AmountDisplay amounts, Network network, ActivityEntry entry, const QUrl& server,
                QWidget* parent = nullptr);

    const ActivityEntry& entry() const { return entry_; }
    // Another state of the same transaction.
    void setEntry(ActivityEntry entry);
    // Writes the amount again as `amounts` says.
    void setAmountDisplay(AmountDisplay amounts);

    TxLink* link() const { return link_; }
    QLabel* amount() const { return amount_; }
    QLabel* pending() const { return pending_; }

  private:
    void showAmount();

    AmountDisplay amounts_;
    ActivityEntry entry_;
    Network network_;
    TxLink* link_;
    QLabel* amount_;
    QLabel* pending_;
};

}  // namespace kesto
