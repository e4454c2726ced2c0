#pragma once

#include <QString>
#include <QWidget>

#include <vector>

#include "model/found_coins.h"
#include "services/core_client/wallet_core_answers.h"

class QLabel;
class QVBoxLayout;

namespace kesto {

class AppModel;

// How the summary names a kind: "Legacy (L…)"; an unknown kind as its own text.
QString kindLabel(const QString& kind);

// n + " coin", with "s" unless n is 1.
QString coinCountText(qsizetype count);

// What the scan of an opened wallet file found: the headline with the count and the value of
// the coins the sweep takes, the coins of mining left out, a table by address kind and what the
// sweep will do; or that nothing was found. Then what the sweep can't include (the file's
// scripts, unconfirmed coins) and what was searched. Amounts follow the model's unit.
class FoundCoinsSummary : public QWidget {
    Q_OBJECT

  public:
    FoundCoinsSummary(AppModel& model, const std::vector<FoundCoin>& found,
                      const std::vector<ImmatureCoin>& immature, const WalletDatSession& session,
                      QWidget* parent = nullptr);

  private:
    void redraw();

    AppModel& model_;
    qsizetype count_;
    quint64 total_;
    std::vector<KindTotal> totals_;
    quint64 immatureTotal_;
    qint64 immatureBlocks_;
    QLabel* headline_ = nullptr;
    QLabel* immature_ = nullptr;
    std::vector<QLabel*> rowTotals_;
    QLabel* next_ = nullptr;
};

}  // namespace kesto
