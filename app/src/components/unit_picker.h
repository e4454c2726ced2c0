#pragma once

#include <QWidget>

#include <array>

#include "services/amount_display.h"
#include "services/amount_unit.h"

namespace kesto {

class UnitSegment;

// The chooser of the unit amounts are shown and typed in: LTC, litoshis and USD side by side,
// the chosen one filled. USD can't be chosen while no usable dollar price is held.
class UnitPicker : public QWidget {
    Q_OBJECT

  public:
    explicit UnitPicker(AmountDisplay amounts, QWidget* parent = nullptr);

    // Shows the chosen unit and whether dollars can be chosen as `amounts` says.
    void setAmountDisplay(AmountDisplay amounts);

    // The segments in the order of allAmountUnits: LTC, litoshis, USD.
    const std::array<UnitSegment*, allAmountUnits.size()>& segments() const { return segments_; }

  signals:
    // A click on a segment, also on the chosen one; the choice shows once it is made.
    void unitChosen(AmountUnit unit);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void showChoice();

    AmountDisplay amounts_;
    // One segment per unit: sized from the list, so that a unit added to it gets a segment.
    std::array<UnitSegment*, allAmountUnits.size()> segments_{};
};

}  // namespace kesto
