/*
 * Renders a theme icon and then recolours it; a null pixmap passes through both steps when the
 * theme lacks the icon.
 */
#include "components/tinted_glyph.h"

#include <QIcon>
#include <QPainter>

namespace kesto {

QPixmap tintedGlyph(const QString& iconName, const QColor& colour, int side, qreal pixelRatio) {
    return filledGlyph(themeGlyph(iconName, side, pixelRatio), colour);
}

QPixmap themeGlyph(const QString& iconName, int side, qreal pixelRatio) {
    const QIcon icon = QIcon::fromTheme(iconName);
    if (icon.isNull()) return {};
    return icon.pixmap(QSize(side, side), pixelRatio);
}

QPixmap filledGlyph(const QPixmap& shape, const QColor& colour) {
    if (shape.isNull()) return {};
    QPixmap glyph = shape;
    QPainter tint(&glyph);
    // SourceIn scales the fill by the alpha already there, so soft edges stay soft and the
    // transparent surround stays clear.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(glyph.rect(), colour);
    tint.end();
    return glyph;
}

}  // namespace kesto
