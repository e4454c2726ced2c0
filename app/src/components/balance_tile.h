#pragma once

#include <QString>
#include <QWidget>

#include <optional>

#include "services/amount_display.h"
#include "services/amount_unit.h"
#include "services/litoshis.h"
#include "services/network.h"

class QLabel;

namespace kesto {

class BalanceAmount;

// One network's balance on a tile of that network's colours: "On KESTO" or "On Litecoin", the
// amount in the unit amounts are shown in, and a caption. Clicking the amount asks for the
// next unit.
class BalanceTile : public QWidget {
    Q_OBJECT

  public:
    // `amount` is absent while it hasn't loaded. `note` replaces the network's own caption.
    BalanceTile(AmountDisplay amounts, Network network, std::optional<Litoshis> amount,
                std::optional<QString> note = std::nullopt, QWidget* parent = nullptr);

    // Shows the amount as `amounts` says from now on.
    void setAmountDisplay(AmountDisplay amounts);

    void setAmount(std::optional<Litoshis> amount);
    void setNote(std::optional<QString> note);

    BalanceAmount* amountView() const { return amount_; }
    QLabel* header() const { return header_; }
    QLabel* caption() const { return caption_; }

  signals:
    // A click on the amount: the unit after the one shown.
    void unitChosen(AmountUnit unit);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void showAmount();

    AmountDisplay amounts_;
    Network network_;
    std::optional<Litoshis> shownAmount_;
    QLabel* header_;
    BalanceAmount* amount_;
    QLabel* caption_;
};

}  // namespace kesto
