#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;

namespace kesto {

class AmountField;
class AppModel;
class BalanceTile;
class Field;
class ResultLine;
class SaveAddressControl;
class SavedAddressPicker;
class TintedButton;
class WithdrawalList;

// "Withdraw to Litecoin": the bridge's terms for a withdrawal, the KESTO balance, the Litecoin
// address to pay and the amount, and the button that has the model prepare the withdrawal for
// review; the withdrawals this wallet sent below.
class WithdrawView : public QWidget {
    Q_OBJECT

  public:
    explicit WithdrawView(AppModel& model, QWidget* parent = nullptr);

    // Has the model prepare a withdrawal to the typed address; returns at once.
    void review();

    bool sending() const { return sending_; }

    QLabel* explanation() const { return explanation_; }
    BalanceTile* balanceTile() const { return tile_; }
    Field* toField() const { return to_; }
    QPushButton* useOwnAddressButton() const { return useOwn_; }
    SavedAddressPicker* picker() const { return picker_; }
    SaveAddressControl* saveControl() const { return save_; }
    AmountField* amountField() const { return amount_; }
    TintedButton* reviewButton() const { return button_; }
    ResultLine* resultLine() const { return result_; }
    WithdrawalList* withdrawalList() const { return withdrawals_; }

  private:
    QCoro::Task<> prepare();
    void setSending(bool sending);
    void showTerms();
    void showBalance();
    void updateButton();

    AppModel& model_;
    bool sending_ = false;
    // The bridge's fee and minimum read, or aren't known yet.
    bool termsUsable_ = true;
    QLabel* explanation_;
    BalanceTile* tile_;
    Field* to_;
    QPushButton* useOwn_;
    SavedAddressPicker* picker_;
    SaveAddressControl* save_;
    AmountField* amount_;
    TintedButton* button_;
    ResultLine* result_;
    WithdrawalList* withdrawals_;
};

}  // namespace kesto
