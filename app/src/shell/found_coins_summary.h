#pragma once

#include <QWidget>

#include <vector>

#include "services/core_client/wallet_core_answers.h"
#include "shell/found_coins.h"

class QLabel;
class QVBoxLayout;

namespace kesto {

class AppModel;

// What the scan of an opened wallet file found: the headline with the count and the value, a
// table by address kind and what the sweep will do; or that nothing was found. Then what was
// searched. Amounts follow the model's unit.
class FoundCoinsSummary : public QWidget {
    Q_OBJECT

  public:
    FoundCoinsSummary(AppModel& model, const std::vector<FoundCoin>& found,
                      const WalletDatSession& session, QWidget* parent = nullptr);

  private:
    void redraw();

    AppModel& model_;
    qsizetype count_;
    quint64 total_;
    std::vector<KindTotal> totals_;
    QLabel* headline_ = nullptr;
    std::vector<QLabel*> rowTotals_;
    QLabel* next_ = nullptr;
};

}  // namespace kesto
