#pragma once

#include <QWidget>

#include "components/palette.h"

namespace kesto {

// A filled circle in one palette colour, 8 points across.
class StatusDot : public QWidget {
    Q_OBJECT

  public:
    static constexpr int diameter = 8;

    explicit StatusDot(DynamicColor colour, QWidget* parent = nullptr);

    const DynamicColor& colour() const { return colour_; }
    void setColour(DynamicColor colour);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    DynamicColor colour_;
};

}  // namespace kesto
