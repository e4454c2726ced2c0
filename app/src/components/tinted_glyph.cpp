#include "components/tinted_glyph.h"

#include <QIcon>
#include <QPainter>

namespace kesto {

QPixmap tintedGlyph(const QString& iconName, const QColor& colour, int side, qreal pixelRatio) {
    const QIcon icon = QIcon::fromTheme(iconName);
    if (icon.isNull()) return {};
    QPixmap glyph = icon.pixmap(QSize(side, side), pixelRatio);
    if (glyph.isNull()) return {};
    QPainter tint(&glyph);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(glyph.rect(), colour);
    tint.end();
    return glyph;
}

}  // namespace kesto
