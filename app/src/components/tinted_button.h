#pragma once

#include <QPushButton>

#include "components/palette.h"

namespace kesto {

// The action a screen is for: a button filled with a tint (a network's accent colour, or ink),
// faded while it can't be pressed.
class TintedButton : public QPushButton {
    Q_OBJECT

  public:
    TintedButton(const QString& text, DynamicColor tint, QWidget* parent = nullptr);

    const DynamicColor& tint() const { return tint_; }

  protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool focusNextPrevChild(bool next) override;

  private:
    void recolour();

    DynamicColor tint_;
};

}  // namespace kesto
