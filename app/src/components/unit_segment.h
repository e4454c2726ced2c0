#pragma once

#include <QAbstractButton>

#include "services/amount_unit.h"

namespace kesto {

// One segment of the unit picker: the unit's name on an ink fill when it is the chosen unit.
// Its checked state is the model's choice; a click only asks for it.
class UnitSegment : public QAbstractButton {
    Q_OBJECT

  public:
    explicit UnitSegment(AmountUnit unit, QWidget* parent = nullptr);

    AmountUnit unit() const { return unit_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}

  private:
    QFont labelFont(bool selected) const;

    AmountUnit unit_;
};

}  // namespace kesto
