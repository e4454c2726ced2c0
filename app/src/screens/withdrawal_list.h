#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "components/keyed_rows.h"
#include "model/app_model.h"
#include "screens/record_list.h"

class QHBoxLayout;
class QLabel;

namespace kesto {

class TxLink;

// One withdrawal of the list: its amount and destination, its KESTO transaction link, named as
// the row reads, the bridge's Litecoin payout once paid, and where it stands.
class WithdrawalRow : public ListRow {
    Q_OBJECT

  public:
    // What the row shows of its withdrawal.
    struct Shown {
        QString summary;
        QString status;
        bool paid = false;
        std::optional<QString> payoutTxid;
        QString payout;  // the amount paid out, once paid
        bool operator==(const Shown&) const = default;
    };

    WithdrawalRow(const QString& txid, const QUrl& server, const Shown& shown, QWidget* parent);
    // Writes only what differs from what the row shows.
    void setShown(const Shown& shown);

    QLabel* summary() const { return summary_; }
    TxLink* transaction() const { return transaction_; }
    QWidget* arrow() const { return arrow_; }
    TxLink* payout() const { return payout_; }
    QLabel* status() const { return status_; }

  private:
    void showPayout(const std::optional<QString>& txid);

    QUrl server_;
    Shown shown_;
    QLabel* summary_;
    TxLink* transaction_;
    QHBoxLayout* links_;
    QWidget* arrow_ = nullptr;
    TxLink* payout_ = nullptr;
    QLabel* status_;
};

// "Your withdrawals": each withdrawal this wallet sent, newest first, with its amount and
// destination, its KESTO transaction and, once paid, the bridge's Litecoin payout.
class WithdrawalList : public RecordList {
    Q_OBJECT

  public:
    explicit WithdrawalList(AppModel& model, QWidget* parent = nullptr);

    // Where `withdrawal` stands, such as "Waiting for the bridge" or "Paid 0.99 LTC on Litecoin".
    QString statusText(const Withdrawal& withdrawal) const;

    // One row of the list as shown; `payout` is none until the bridge has paid.
    struct Row {
        QWidget* row;
        QLabel* summary;
        TxLink* transaction;
        QWidget* arrow;
        TxLink* payout;
        QLabel* status;
    };
    // The rows made, in order: in a scrolling area a row is made as it comes near the view.
    const std::vector<Row>& rows() const;

  private:
    // The amount and the start of the destination, such as "1 LTC to ltc1qg9s…".
    QString summaryText(const Withdrawal& withdrawal) const;
    WithdrawalRow::Shown shownOf(const Withdrawal& withdrawal) const;
    void refresh();

    KeyedRows<WithdrawalRow>* column_;
    mutable std::vector<Row> rows_;
    // The server the KESTO links lead to: a row made for another is made again.
    QUrl server_;
};

}  // namespace kesto
