#pragma once

#include <QString>
#include <QWidget>

#include <vector>

#include "components/activity_row.h"
#include "components/keyed_rows.h"
#include "services/bridge/bridge_records.h"
#include "services/network.h"

class QLabel;

namespace kesto {

class AppModel;

// The recent transactions of the own address on one network: "On KESTO" or "On Litecoin",
// then the first rows of the bridge's history, or `empty` while there is none.
class Activity : public QWidget {
    Q_OBJECT

  public:
    static constexpr std::size_t rowLimit = 15;

    Activity(AppModel& model, Network network, QWidget* parent = nullptr);

    // `entries` is null while the network's address view hasn't loaded.
    void setEntries(const std::vector<HistoryEntry>* entries, const QString& empty);

    QLabel* header() const { return header_; }
    QLabel* emptyLine() const { return empty_; }
    std::vector<ActivityRow*> rows() const { return column_->rows(); }
    const KeyedRows<ActivityRow>& column() const { return *column_; }

    // Tab goes through the links as the rows stand, top to bottom, right after `before`: a row
    // made for a new transaction joins the window's focus chain at its end, wherever it shows.
    // Returns the last link, or `before` without one.
    QWidget* chainLinksAfter(QWidget* before);

  private:
    AppModel& model_;
    Network network_;
    QLabel* header_;
    QLabel* empty_;
    KeyedRows<ActivityRow>* column_;
};

}  // namespace kesto
