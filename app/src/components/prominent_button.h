#pragma once

#include "components/tinted_button.h"

namespace kesto {

// The action a form or sheet is for: a button filled with `Palette::ink`, faded while it can't
// be pressed.
class ProminentButton : public TintedButton {
    Q_OBJECT

  public:
    explicit ProminentButton(const QString& text, QWidget* parent = nullptr);
};

}  // namespace kesto
