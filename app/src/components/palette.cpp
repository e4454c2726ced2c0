#include "components/palette.h"

#include <QFontDatabase>
#include <QFontInfo>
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

QFont fixedPitchFont(const QFont& desktopFixed) {
    QFont font = desktopFixed;
    // Also where a family named later goes missing: the hint picks its stand-in.
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    if (QFontInfo(font).fixedPitch()) return font;
    font.setFamilies({});
    font.setFamily(QString());
    if (QFontInfo(font).fixedPitch()) return font;
    for (const QString& family : QFontDatabase::families()) {
        if (!QFontDatabase::isFixedPitch(family) || QFontDatabase::isPrivateFamily(family)) {
            continue;
        }
        font.setFamily(family);
        if (QFontInfo(font).fixedPitch()) return font;
    }
    return font;
}

QFont Palette::mono() {
    QFont font = fixedPitchFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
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
