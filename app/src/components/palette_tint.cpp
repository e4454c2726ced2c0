/*
 * Keeps chosen palette roles of a widget at colours that follow its appearance. `apply` records a
 * role and its colour in a tint object that is a direct child of the widget, so that later calls
 * find the same one, and then recolours. That object also filters the widget's events, and a
 * palette change sends it through `recolour` again.
 */
#include "components/palette_tint.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace kesto {

PaletteTint::PaletteTint(QWidget& widget) : QObject(&widget), widget_(widget) {
    widget.installEventFilter(this);
}

void PaletteTint::apply(QWidget& widget, QPalette::ColorRole role, const DynamicColor& colour) {
    auto* tint = widget.findChild<PaletteTint*>(QString(), Qt::FindDirectChildrenOnly);
    if (tint == nullptr) tint = new PaletteTint(widget);
    const auto found = std::find_if(tint->roles_.begin(), tint->roles_.end(),
                                    [role](const auto& entry) { return entry.first == role; });
    if (found == tint->roles_.end()) {
        tint->roles_.emplace_back(role, colour);
    } else {
        found->second = colour;
    }
    tint->recolour();
}

bool PaletteTint::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &widget_ && event->type() == QEvent::PaletteChange) recolour();
    return false;
}

void PaletteTint::recolour() {
    const Appearance appearance = appearanceOf(widget_);
    const QPalette current = widget_.palette();
    // Only the tinted roles are set, so that every other role, the window colour among them,
    // keeps following the window.
    QPalette tinted;
    bool changed = false;
    for (const auto& [role, colour] : roles_) {
        const QColor wanted = colour.resolved(appearance);
        tinted.setColor(role, wanted);
        changed = changed || current.color(role) != wanted;
    }
    // Setting the palette raises another palette change, which leads back here through
    // `eventFilter`. That pass finds the colours as wanted and sets nothing, which ends the loop.
    if (changed) widget_.setPalette(tinted);
}

}  // namespace kesto
