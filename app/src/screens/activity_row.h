#pragma once

#include <QWidget>

#include "services/bridge/bridge_records.h"
#include "services/network.h"

class QLabel;

namespace kesto {

class AppModel;
class TxLink;

// One transaction of the own address: its link, the change to the balance in the user's unit,
// "pending" while it has no block, and a thin divider line under it.
class ActivityRow : public QWidget {
    Q_OBJECT

  public:
    ActivityRow(AppModel& model, Network network, HistoryEntry entry, QWidget* parent = nullptr);

    const HistoryEntry& entry() const { return entry_; }
    // Another state of the same transaction.
    void setEntry(HistoryEntry entry);
    // Writes the amount again, in the unit amounts are shown in now.
    void showAmount();

    TxLink* link() const { return link_; }
    QLabel* amount() const { return amount_; }
    QLabel* pending() const { return pending_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    AppModel& model_;
    HistoryEntry entry_;
    TxLink* link_;
    QLabel* amount_;
    QLabel* pending_;
};

}  // namespace kesto
