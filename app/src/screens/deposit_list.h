#pragma once

#include <QString>

#include <vector>

#include "screens/record_list.h"
#include "services/bridge/bridge_records.h"

class QLabel;

namespace kesto {

class AppModel;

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
    const std::vector<Row>& rows() const { return rows_; }

  private:
    void refresh();

    std::vector<Row> rows_;
};

}  // namespace kesto
