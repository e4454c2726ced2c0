/*
 * Fixes the colour of a `TintedButton` at `Palette::ink`.
 */
#include "components/prominent_button.h"

namespace kesto {

ProminentButton::ProminentButton(const QString& text, QWidget* parent)
    : TintedButton(text, Palette::ink, parent) {}

}  // namespace kesto
