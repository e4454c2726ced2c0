#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "services/bridge/bridge_records.h"

class QLabel;

namespace kesto {

class AmountField;
class AppModel;
class BalanceTile;
class DepositList;
class ResultLine;
class TintedButton;

// "Move to KESTO": the bridge's terms for a deposit, the Litecoin balance that can move, the
// amount, and the button that has the model prepare the deposit for review; the deposits the
// bridge knows below.
class MoveInView : public QWidget {
    Q_OBJECT

  public:
    explicit MoveInView(AppModel& model, QWidget* parent = nullptr);

    // The bridge's minimum, and its beta maximum when it has one, in the unit amounts are shown
    // in: "The minimum is 0.001 LTC. During the beta the maximum is 0.5 LTC per deposit."
    QString limitsText(const BridgeInfo& info) const;

    // Has the model prepare a deposit of the typed amount; returns at once.
    void review();

    bool moving() const { return moving_; }

    QLabel* explanation() const { return explanation_; }
    QWidget* syncNotice() const { return syncNotice_; }
    QLabel* syncText() const { return syncText_; }
    BalanceTile* balanceTile() const { return tile_; }
    AmountField* amountField() const { return amount_; }
    QLabel* limitsLine() const { return limits_; }
    TintedButton* reviewButton() const { return button_; }
    ResultLine* resultLine() const { return result_; }
    DepositList* depositList() const { return deposits_; }

  private:
    QCoro::Task<> prepare();
    void setMoving(bool moving);
    void showTerms();
    void showBalance();
    void updateButton();

    AppModel& model_;
    bool moving_ = false;
    // The bridge's fee and limits read, or aren't known yet.
    bool termsUsable_ = true;
    QLabel* explanation_;
    QWidget* syncNotice_;
    QLabel* syncText_;
    BalanceTile* tile_;
    AmountField* amount_;
    QLabel* limits_;
    TintedButton* button_;
    ResultLine* result_;
    DepositList* deposits_;
};

}  // namespace kesto
