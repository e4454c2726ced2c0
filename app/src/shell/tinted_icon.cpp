/*
 * Recolours a theme icon as a pixmap for one widget, giving an empty icon if there is none.
 */
#include "shell/tinted_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace kesto {

QIcon tintedIcon(const QString& iconName, const DynamicColor& colour, const QWidget& widget,
                 int side) {
    const QIcon icon = QIcon::fromTheme(iconName);
    if (icon.isNull()) return {};
    QPixmap glyph = icon.pixmap(QSize(side, side), widget.devicePixelRatioF());
    if (glyph.isNull()) return {};
    {
        QPainter tint(&glyph);
        // SourceIn keeps the glyph's alpha, so the fill colours its shape alone.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(glyph.rect(), colour.on(widget));
    }
    return QIcon(glyph);
}

}  // namespace kesto
