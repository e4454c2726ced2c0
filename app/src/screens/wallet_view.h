#pragma once

#include <QString>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

#include "components/action_result.h"
#include "services/bridge/bridge_records.h"
#include "services/network.h"

class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;

namespace kesto {

class Activity;
class AddressText;
class AmountField;
class AppModel;
class BalanceTile;
class CopyButton;
class Field;
class InFlightView;
class ResultLine;
class SaveAddressControl;
class SavedAddressPicker;

// The wallet section: the own address, the balances on both networks with what is on its way,
// the transfers under way, the form that sends LTC on either network, and the recent activity
// of both. Keeps only the send form; everything else it shows comes from the model.
class WalletView : public QWidget {
    Q_OBJECT

  public:
    explicit WalletView(AppModel& model, QWidget* parent = nullptr);

    Network network() const { return network_; }
    void setNetwork(Network network);
    bool sending() const { return sending_; }
    const std::optional<ActionResult>& result() const { return result_; }

    // What "Review" does: has the model prepare the send, which it then holds under review.
    // On failure the result line shows why and the form keeps its texts.
    QCoro::Task<> review();

    // The caption under a network's balance tile: what is arriving or leaving, if anything.
    std::optional<QString> tileNote(const std::optional<AddressView>& view, Network network) const;
    // What the tile says under the figure: that, and the coins kept payments hold although the
    // bridge doesn't show them.
    std::optional<QString> balanceNote(const std::optional<AddressView>& view,
                                       Network network) const;

    AddressText* addressText() const { return address_; }
    CopyButton* copyButton() const { return copy_; }
    BalanceTile* litecoinTile() const { return litecoinTile_; }
    BalanceTile* kestoTile() const { return kestoTile_; }
    InFlightView* inFlight() const { return inFlight_; }
    QRadioButton* networkOption(Network network) const;
    Field* toField() const { return to_; }
    SavedAddressPicker* picker() const { return picker_; }
    SaveAddressControl* saveControl() const { return save_; }
    AmountField* amountField() const { return amount_; }
    QPushButton* reviewButton() const { return reviewButton_; }
    ResultLine* resultLine() const { return resultLine_; }
    Activity* kestoActivity() const { return kestoActivity_; }
    Activity* litecoinActivity() const { return litecoinActivity_; }

  private:
    void makePicker();
    void setSending(bool sending);
    void updateButton();
    void showAddress();
    void showLitecoin();
    void showKesto();
    void chainActivity();

    AppModel& model_;
    Network network_ = Network::kesto;
    bool sending_ = false;
    std::optional<ActionResult> result_;

    AddressText* address_;
    CopyButton* copy_;
    BalanceTile* litecoinTile_;
    BalanceTile* kestoTile_;
    InFlightView* inFlight_;
    QButtonGroup* networks_;
    QRadioButton* kestoOption_;
    QRadioButton* litecoinOption_;
    Field* to_;
    QHBoxLayout* addressTools_;
    SavedAddressPicker* picker_ = nullptr;
    SaveAddressControl* save_;
    AmountField* amount_;
    QPushButton* reviewButton_;
    ResultLine* resultLine_;
    Activity* kestoActivity_;
    Activity* litecoinActivity_;
};

}  // namespace kesto
