#pragma once

#include <QString>

#include <vector>

#include "model/app_model.h"
#include "screens/record_list.h"

class QLabel;

namespace kesto {

class TxLink;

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
    const std::vector<Row>& rows() const { return rows_; }

  private:
    // The amount and the start of the destination, such as "1 LTC to ltc1qg9s…".
    QString summaryText(const Withdrawal& withdrawal) const;
    void refresh();

    std::vector<Row> rows_;
};

}  // namespace kesto
