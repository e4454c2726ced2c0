/*
 * Wraps a single glyph drawn for the widget's present colour and pixel ratio; the icon doesn't
 * follow later changes of either.
 */
#include "components/tinted_icon.h"

#include <QWidget>

#include "components/tinted_glyph.h"

namespace kesto {

QIcon tintedIcon(const QString& iconName, const DynamicColor& colour, const QWidget& widget,
                 int side) {
    return QIcon(tintedGlyph(iconName, colour.on(widget), side, widget.devicePixelRatioF()));
}

}  // namespace kesto
