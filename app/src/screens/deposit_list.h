#pragma once

#include <QString>

#include <vector>

#include "components/keyed_rows.h"
#include "screens/record_list.h"
#include "services/bridge/bridge_records.h"

class QLabel;

namespace kesto {

class AppModel;
class TxLink;

// One deposit of the list: its Litecoin transaction link, named as the row reads, its amount
// and where it stands.
class DepositRow : public ListRow {
    Q_OBJECT

  public:
    // What the row shows of its deposit.
    struct Shown {
        QString amount;
        QString status;
        bool credited = false;
        bool operator==(const Shown&) const = default;
    };

    DepositRow(const QString& txid, const Shown& shown, QWidget* parent);
    // Writes only what differs from what the row shows.
    void setShown(const Shown& shown);

    TxLink* link() const { return link_; }
    QLabel* amount() const { return amount_; }
    QLabel* status() const { return status_; }

  private:
    Shown shown_;
    TxLink* link_;
    QLabel* amount_;
    QLabel* status_;
};

// "Your deposits": each deposit the bridge knows for the wallet's address, in the bridge's
// order, with its Litecoin transaction link, its amount and how far it has come.
class DepositList : public RecordList {
    Q_OBJECT

  public:
    explicit DepositList(AppModel& model, QWidget* parent = nullptr);

    // Where `entry` stands, such as "3 of 6 confirmations" or "Credited 0.4999 LTC".
    QString statusText(const DepositEntry& entry) const;

    // One row of the list as shown.
    struct Row {
        QWidget* row;
        QLabel* amount;
        QLabel* status;
    };
    // The rows made, in order: in a scrolling area a row is made as it comes near the view.
    const std::vector<Row>& rows() const;

  private:
    DepositRow::Shown shownOf(const DepositEntry& entry) const;
    void refresh();

    KeyedRows<DepositRow>* column_;
    mutable std::vector<Row> rows_;
};

}  // namespace kesto
