#include "screens/palette.h"

#include <QFontDatabase>
#include <QPalette>
#include <QWidget>

namespace kesto {

Appearance appearanceOf(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128 ? Appearance::dark : Appearance::light;
}

Appearance appearanceOf(const QWidget& widget) {
    return appearanceOf(widget.palette());
}

QColor DynamicColor::resolved(Appearance appearance) const {
    QColor colour = QColor::fromRgb(appearance == Appearance::dark ? dark_ : light_);
    colour.setAlphaF(static_cast<float>(opacity_));
    return colour;
}

QFont Palette::mono() {
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

}  // namespace kesto
