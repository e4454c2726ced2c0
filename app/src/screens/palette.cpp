#include "screens/palette.h"

#include <QFontDatabase>
#include <QGuiApplication>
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
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // At the body text's size: a desktop's fixed font may be set larger or smaller, and
    // monospaced fields sit beside body text.
    const QFont body = QGuiApplication::font();
    if (body.pointSizeF() > 0) {
        font.setPointSizeF(body.pointSizeF());
    } else {
        font.setPixelSize(body.pixelSize());
    }
    return font;
}

}  // namespace kesto
